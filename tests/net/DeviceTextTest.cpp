// How device bytes read as text, and which bytes a shown text stands for.
#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <string>

#include "net/DeviceText.h"
#include "support/PrintedName.h"

namespace corvane::net {
namespace {

// Both fields carry their own length, so a row may hold a NUL byte. The shown side counts UTF-16
// units, so U+20000 takes two of them.
struct TextCase {
    std::string bytes;
    std::u16string shown;
};

void PrintTo(const TextCase& row, std::ostream* out) {
    *out << ::testing::PrintToString(row.bytes);
}

class DeviceBytes : public ::testing::TestWithParam<TextCase> {};

TEST_P(DeviceBytes, ReadAsUtf8ElseGb18030) {
    EXPECT_EQ(FromDevice(GetParam().bytes), QString::fromStdU16String(GetParam().shown));
}

// The text is passed on unedited, so the original bytes must come back even from a text holding
// U+FFFD, which no longer says which byte it replaced.
TEST_P(DeviceBytes, StandForThemselvesWhileShown) {
    EXPECT_EQ(BytesShown(FromDevice(GetParam().bytes), GetParam().bytes), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceBytes,
    ::testing::Values(TextCase{"Public", u"Public"}, TextCase{"", u""},
                      TextCase{"\xE5\x85\xAC\xE5\x85\xB1", u"公共"},           // UTF-8
                      TextCase{"\xB9\xAB\xB9\xB2", u"公共"},                   // GBK
                      TextCase{"Disk \xB9\xB2\xCF\xED", u"Disk 共享"},         // GBK after ASCII
                      TextCase{"\xA2\xE3 \x95\x32\x82\x36", u"€ \U00020000"},  // GB18030 only
                      TextCase{"\xB9\xAB\xFF", u"公\uFFFD"},                   // no text in either
                      TextCase{"\xB9\xAB\xFE", u"公\uFFFD"},                   // cut off inside a sequence
                      TextCase{"\xEF\xBB\xBFx", u"\uFEFFx"},                   // a BOM is a character
                      TextCase{std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    corvane::testing::PrintedName());

// The assertion first proves that both names show the same text; after that only the second
// argument of BytesShown can keep them apart.
TEST(DeviceBytes, NamesThatDifferOnlyInBytesThatAreNoTextStayApart) {
    const std::string endingFF = "\xB9\xAB\xFF";
    const std::string endingFE = "\xB9\xAB\xFE";
    ASSERT_EQ(FromDevice(endingFF), FromDevice(endingFE));
    EXPECT_EQ(BytesShown(FromDevice(endingFF), endingFF), endingFF);
    EXPECT_EQ(BytesShown(FromDevice(endingFE), endingFE), endingFE);
}

// The old bytes read as 共享 without the " 2", so they no longer match the text and the result is
// UTF-8, although the old bytes were GBK.
TEST(DeviceBytes, AnEditedTextStandsForItsUtf8) {
    EXPECT_EQ(BytesShown(QStringLiteral("共享 2"), "\xB9\xB2\xCF\xED"), "\xE5\x85\xB1\xE4\xBA\xAB 2");
    EXPECT_EQ(ToDevice(QStringLiteral("共享")), "\xE5\x85\xB1\xE4\xBA\xAB");
}

}  // namespace
}  // namespace corvane::net
