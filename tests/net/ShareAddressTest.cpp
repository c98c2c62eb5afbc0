// The SMB address a device's shares open at: which host it names, and how a folder's name is written.
#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <ostream>
#include <string>

#include "model/DeviceInfo.h"
#include "net/ShareAddress.h"
#include "support/PrintedName.h"

namespace corvane::net {
namespace {

struct ShareCase {
    const char* lanIp;  // each UTF-8, as shown
    const char* answeredFrom;
    const char* folder;
    const char* opened;  // nullptr: no address
};

void PrintTo(const ShareCase& row, std::ostream* out) {
    *out << '"' << row.lanIp << "\" / \"" << row.answeredFrom << "\" / \"" << row.folder << "\" -> "
         << (row.opened != nullptr ? row.opened : "none");
}

class Share : public ::testing::TestWithParam<ShareCase> {};

TEST_P(Share, OpensAtThisExactAddress) {
    const ShareCase& row = GetParam();
    const std::optional<QString> opened = ShareAddress(
        QString::fromUtf8(row.lanIp), QString::fromUtf8(row.answeredFrom), QString::fromUtf8(row.folder));
    if (row.opened == nullptr) {
        EXPECT_FALSE(opened.has_value()) << opened->toStdString();
    } else {
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->toStdString(), row.opened);
    }
}

// The LAN IP field names the host while it holds an IPv4 address; else the address the reply came from.
INSTANTIATE_TEST_SUITE_P(
    Host, Share,
    ::testing::Values(ShareCase{"192.168.1.20", "10.66.1.2", "", "smb://192.168.1.20/"},
                      ShareCase{"192.168.1.20", "10.66.1.2", "Public", "smb://192.168.1.20/Public"},
                      ShareCase{"", "10.66.1.2", "Public", "smb://10.66.1.2/Public"},
                      ShareCase{"nas.local", "10.66.1.2", "", "smb://10.66.1.2/"},
                      ShareCase{"192.168.1.20 ", "10.66.1.2", "", "smb://10.66.1.2/"},
                      ShareCase{"192.168.1.256", "10.66.1.2", "", "smb://10.66.1.2/"},
                      ShareCase{"192.168.1", "10.66.1.2", "", "smb://10.66.1.2/"},
                      ShareCase{"192.168.1.20/24", "10.66.1.2", "", "smb://10.66.1.2/"},
                      ShareCase{"fe80::1", "10.66.1.2", "", "smb://10.66.1.2/"},
                      ShareCase{"1.2.3.4@evil", "10.66.1.2", "", "smb://10.66.1.2/"},
                      ShareCase{"", "", "Public", nullptr}, ShareCase{"junk", "also junk", "", nullptr}),
    corvane::testing::PrintedName());

// A folder's name is one path segment, its bytes as UTF-8, encoded wherever a URI may not hold them.
INSTANTIATE_TEST_SUITE_P(
    Folder, Share,
    ::testing::Values(
        ShareCase{"10.66.1.2", "", "My Files", "smb://10.66.1.2/My%20Files"},
        ShareCase{"10.66.1.2", "", "共享 文件", "smb://10.66.1.2/%E5%85%B1%E4%BA%AB%20%E6%96%87%E4%BB%B6"},
        ShareCase{"10.66.1.2", "", "100% #1?x", "smb://10.66.1.2/100%25%20%231%3Fx"},
        ShareCase{"10.66.1.2", "", "%41", "smb://10.66.1.2/%2541"},
        ShareCase{"10.66.1.2", "", "a/b\\c", "smb://10.66.1.2/a%2Fb%5Cc"},
        ShareCase{"10.66.1.2", "", "tab\there\r\n", "smb://10.66.1.2/tab%09here%0D%0A"},
        ShareCase{"10.66.1.2", "", "Bob's (old) +1;a=b,c:d@e!$&*",
                  "smb://10.66.1.2/Bob's%20(old)%20+1;a=b,c:d@e!$&*"},
        ShareCase{"10.66.1.2", "", "a-b_c.d~e", "smb://10.66.1.2/a-b_c.d~e"},
        ShareCase{"10.66.1.2", "", "\"<>[]{}|^`", "smb://10.66.1.2/%22%3C%3E%5B%5D%7B%7D%7C%5E%60"},
        ShareCase{"10.66.1.2", "", "\xEF\xBF\xBD", "smb://10.66.1.2/%EF%BF%BD"}),
    corvane::testing::PrintedName());

// From the device table: the bytes a device sent, read as the window shows them (UTF-8, else GB18030).
TEST(ShareOfADevice, ReadsTheDeviceBytesAsTheWindowShowsThem) {
    model::TDeviceInfo device;
    device.Address = "10.66.1.2";
    device.LanIP = "192.168.1.20";
    model::TUsbInfo gbk;
    gbk.Folder = "\xB9\xB2\xCF\xED";  // 共享 in GBK
    model::TUsbInfo utf8;
    utf8.Folder = "\xE5\x85\xB1\xE4\xBA\xAB";
    EXPECT_EQ(ShareAddress(device, &gbk), QStringLiteral("smb://192.168.1.20/%E5%85%B1%E4%BA%AB"));
    EXPECT_EQ(ShareAddress(device, &utf8), QStringLiteral("smb://192.168.1.20/%E5%85%B1%E4%BA%AB"));
    EXPECT_EQ(ShareAddress(device), QStringLiteral("smb://192.168.1.20/"));
    device.LanIP = "0.0.0.0.0";
    EXPECT_EQ(ShareAddress(device), QStringLiteral("smb://10.66.1.2/"));
}

}  // namespace
}  // namespace corvane::net
