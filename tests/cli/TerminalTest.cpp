// What a terminal is shown of device texts: escapes for everything that could steer it, and columns that
// line up whatever the script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "CaseName.h"
#include "cli/Terminal.h"

namespace corvane::cli {
namespace {

// The description also becomes the test's name, so it has to stay unique after CaseName has
// replaced spaces and punctuation.
struct EscapeCase {
    const char* what;
    const char* bytes;  // as a device sends them (UTF-8)
    const char* shown;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, DeviceTextIsShownWithEveryControlEscaped) {
    EXPECT_EQ(ShownDeviceText(GetParam().bytes).toStdString(), GetParam().shown) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeTest,
    ::testing::Values(EscapeCase{"plain text stays", "Storage-1", "Storage-1"},
                      EscapeCase{"Chinese stays", "书房存储", "书房存储"},
                      EscapeCase{"an escape sequence cannot colour the line", "a\x1b[31mb", "a\\x1b[31mb"},
                      EscapeCase{"a right-to-left override cannot reorder it", "a\u202eb", "a\\u202eb"},
                      EscapeCase{"isolates and marks are escaped too", "\u2067\u200f\u061c",
                                 "\\u2067\\u200f\\u061c"},
                      EscapeCase{"line breaks cannot start a line", "a\r\nb\u2028c", "a\\x0d\\x0ab\\u2028c"},
                      EscapeCase{"DEL and C1 controls", "\x7f\u009b", "\\x7f\\u009b"},
                      EscapeCase{"a backslash is doubled, so escapes stay unambiguous", "a\\x1b", "a\\\\x1b"},
                      EscapeCase{"bytes that are not UTF-8 show as the replacement character",
                                 "a\xff"
                                 "b",
                                 "a\uFFFDb"},
                      EscapeCase{"a tab is a control as well", "a\tb", "a\\x09b"}),
    testing::CaseName());

TEST(DisplayWidthTest, WideCharactersTakeTwoColumnsAndCombiningMarksNone) {
    EXPECT_EQ(DisplayWidth(QStringLiteral("Storage-1")), 9);
    EXPECT_EQ(DisplayWidth(QString::fromUtf8("书房存储")), 8);
    // Two code points, an e and a combining accent, share one column.
    EXPECT_EQ(DisplayWidth(QString::fromUtf8("e\u0301")), 1);
}

// The widest first cell, Backup-2024, takes 11 columns and two spaces follow it, so the second
// column starts after 13. The two Chinese characters fill 4 columns and get 9 spaces; padding by
// character count would give 11 and push that row out of line.
TEST(AlignedColumnsTest, ColumnsLineUpByDisplayWidthAndTheLastIsNotPadded) {
    const QString table = AlignedColumns({{QStringLiteral("FOLDER"), QStringLiteral("FREE")},
                                          {QString::fromUtf8("照片"), QStringLiteral("1 GB")},
                                          {QStringLiteral("Backup-2024"), QStringLiteral("2 GB")}});
    EXPECT_EQ(table, QString::fromUtf8("FOLDER       FREE\n"
                                       "照片         1 GB\n"
                                       "Backup-2024  2 GB\n"));
}

TEST(PainterTest, ColoursNeverWhenNoColorIsSetOrTheStreamIsNoTerminal) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(Painter(file).Colours());
    EXPECT_EQ(Painter(file).Paint(QStringLiteral("ok"), Tone::Good), QStringLiteral("ok"));
    // This also deletes the temporary file. The painters that used it were temporaries and are
    // already gone.
    std::fclose(file);
    // A pseudo-terminal would colour; NO_COLOR wins over it.
    setenv("NO_COLOR", "1", 1);
    EXPECT_FALSE(Painter(stdout).Colours());
    // The environment belongs to the whole process, so a value left behind would switch colours
    // off for tests that run later.
    unsetenv("NO_COLOR");
}

}  // namespace
}  // namespace corvane::cli
