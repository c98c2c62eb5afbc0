// Which device page addresses reach the desktop's opener, and the exact text it is handed.
#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <ostream>
#include <string>

#include "net/WebAddress.h"
#include "support/PrintedName.h"

namespace corvane::net {
namespace {

struct AddressCase {
    const char* received;  // UTF-8
    const char* opened;    // nullptr: refused
};

void PrintTo(const AddressCase& row, std::ostream* out) {
    *out << '"' << row.received << "\" -> " << (row.opened != nullptr ? row.opened : "refused");
}

class PageAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PageAddress, ReachesTheOpenerAsThisExactText) {
    const std::optional<QString> opened = WebAddress(QString::fromUtf8(GetParam().received));
    if (GetParam().opened == nullptr) {
        EXPECT_FALSE(opened.has_value()) << opened->toStdString();
    } else {
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->toStdString(), GetParam().opened);
    }
}

// A valid URL goes as received, with none of the rewriting a URL parser does (case, escapes of plain
// letters, short IPv4 forms, an empty port).
INSTANTIATE_TEST_SUITE_P(AsReceived, PageAddress,
                         ::testing::Values(AddressCase{"http://10.66.1.2/", "http://10.66.1.2/"},
                                           AddressCase{"https://nas.example:8443/admin?tab=1#disk",
                                                       "https://nas.example:8443/admin?tab=1#disk"},
                                           AddressCase{"HTTP://Nas.Local/A%41b%2f",
                                                       "HTTP://Nas.Local/A%41b%2f"},
                                           AddressCase{"http://127.1:/", "http://127.1:/"},
                                           AddressCase{"https://[fe80::1]:8443/", "https://[fe80::1]:8443/"},
                                           AddressCase{"http://admin:pw@10.66.1.2/?a=1&b='x';(y)*!$,",
                                                       "http://admin:pw@10.66.1.2/?a=1&b='x';(y)*!$,"},
                                           AddressCase{"http://书房存储/", "http://书房存储/"},
                                           AddressCase{"http://10.66.1.2", "http://10.66.1.2"}),
                         corvane::testing::PrintedName());

// Anything else after the host is percent-encoded, byte for byte; scheme and host stay as they came.
INSTANTIATE_TEST_SUITE_P(
    PercentEncoded, PageAddress,
    ::testing::Values(AddressCase{"http://10.66.1.2/ ", "http://10.66.1.2/%20"},
                      AddressCase{"http://10.66.1.2/a  b", "http://10.66.1.2/a%20%20b"},
                      AddressCase{"http://10.66.1.2/\r\n", "http://10.66.1.2/%0D%0A"},
                      AddressCase{"http://10.66.1.2/a|b^c\"d<e>f`g{h}i\\j",
                                  "http://10.66.1.2/a%7Cb%5Ec%22d%3Ce%3Ef%60g%7Bh%7Di%5Cj"},
                      AddressCase{"http://10.66.1.2/100%zz%4", "http://10.66.1.2/100%25zz%254"},
                      AddressCase{"http://10.66.1.2/%", "http://10.66.1.2/%25"},
                      AddressCase{"http://10.66.1.2/文件?名=值",
                                  "http://10.66.1.2/%E6%96%87%E4%BB%B6?%E5%90%8D=%E5%80%BC"},
                      AddressCase{"http://10.66.1.2/a#b#c", "http://10.66.1.2/a#b%23c"},
                      AddressCase{"http://10.66.1.2/?a[0]=1", "http://10.66.1.2/?a%5B0%5D=1"},
                      AddressCase{"HTTPS://Nas.Local/\t", "HTTPS://Nas.Local/%09"},
                      AddressCase{"http://adm in@10.66.1.2/", "http://adm%20in@10.66.1.2/"}),
    corvane::testing::PrintedName());

// No http or https address with a host: never handed on.
INSTANTIATE_TEST_SUITE_P(
    Refused, PageAddress,
    ::testing::Values(
        AddressCase{"file:///etc/passwd", nullptr}, AddressCase{"smb://10.66.1.2/public", nullptr},
        AddressCase{"\\\\10.66.1.2\\public", nullptr}, AddressCase{"mailto:admin@10.66.1.2", nullptr},
        AddressCase{"javascript:alert(1)", nullptr}, AddressCase{"ftp://10.66.1.2/", nullptr},
        AddressCase{"10.66.1.2", nullptr}, AddressCase{"//10.66.1.2/", nullptr},
        AddressCase{"http:10.66.1.2", nullptr}, AddressCase{"http:///etc/passwd", nullptr},
        AddressCase{"http://", nullptr}, AddressCase{"http://admin@/", nullptr},
        AddressCase{"http://:8080/", nullptr}, AddressCase{" http://10.66.1.2/", nullptr},
        AddressCase{"http://10.66 .1.2/", nullptr},
        // The space would be part of the host: encoding it would change the host.
        AddressCase{"http://10.66.1.2 ", nullptr}, AddressCase{"http://10.66.1.2:80a/", nullptr},
        AddressCase{"", nullptr}, AddressCase{"<a href=\"http://x/\">x</a>", nullptr}),
    corvane::testing::PrintedName());

}  // namespace
}  // namespace corvane::net
