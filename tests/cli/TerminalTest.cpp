// What a terminal is shown of device texts: escapes for everything that could steer it, and columns that
// line up whatever the script.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "CaseName.h"
#include "cli/output/Terminal.h"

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

TEST(WrappedTest, LinesBreakAtSpacesWithinTheWidthCountedInColumns) {
    EXPECT_EQ(Wrapped(QStringLiteral("one two three four"), 9), QStringLiteral("one two\nthree\nfour"));
    // Each Chinese character takes two columns.
    EXPECT_EQ(Wrapped(QString::fromUtf8("共享 文件 照片"), 9), QString::fromUtf8("共享 文件\n照片"));
    EXPECT_EQ(Wrapped(QStringLiteral("a smb://10.66.1.20/a-very-long-share b"), 9),
              QStringLiteral("a\nsmb://10.66.1.20/a-very-long-share\nb"));
}

struct ColourCase {
    const char* what;
    bool terminal;        // a pseudo-terminal, else a file
    const char* noColor;  // nullptr: unset
    const char* term;
    ColourChoice choice;
    bool colours;
};

class PainterTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(PainterTest, ColoursOnlyWhereTheyAreWanted) {
    const ColourCase& given = GetParam();
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    std::FILE* stream = given.terminal ? std::fopen(ptsname(terminal), "w") : std::tmpfile();
    ASSERT_NE(stream, nullptr);
    given.noColor != nullptr ? setenv("NO_COLOR", given.noColor, 1) : unsetenv("NO_COLOR");
    setenv("TERM", given.term, 1);

    const Painter painter(stream, given.choice);

    EXPECT_EQ(painter.Colours(), given.colours);
    EXPECT_EQ(painter.Paint(QStringLiteral("ok"), Tone::Good),
              given.colours ? QStringLiteral("\x1b[32mok\x1b[0m") : QStringLiteral("ok"));
    unsetenv("NO_COLOR");
    std::fclose(stream);
    close(terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PainterTest,
    ::testing::Values(
        ColourCase{"a terminal is coloured", true, nullptr, "xterm", ColourChoice::Auto, true},
        ColourCase{"a file is not", false, nullptr, "xterm", ColourChoice::Auto, false},
        ColourCase{"NO_COLOR turns it off", true, "1", "xterm", ColourChoice::Auto, false},
        ColourCase{"an empty NO_COLOR does not", true, "", "xterm", ColourChoice::Auto, true},
        ColourCase{"a dumb terminal is not coloured", true, nullptr, "dumb", ColourChoice::Auto, false},
        ColourCase{"always colours a file", false, nullptr, "xterm", ColourChoice::Always, true},
        ColourCase{"always wins over NO_COLOR and a dumb terminal", true, "1", "dumb", ColourChoice::Always,
                   true},
        ColourCase{"never leaves a terminal plain", true, nullptr, "xterm", ColourChoice::Never, false}),
    testing::CaseName());

}  // namespace
}  // namespace corvane::cli
