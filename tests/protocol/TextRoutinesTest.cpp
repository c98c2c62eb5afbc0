/*
 * Tests, table by table, the text functions that write bytes as a hex transcript, cut it up, judge
 * its pieces and turn them back into bytes. The tables dwell on odd input such as half pairs,
 * blanks, NULs and overlong numbers. A failing row prints its input, or the expected hex where the
 * input may hold control bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/TextRoutines.h"

namespace corvane::protocol {
namespace {

using namespace std::string_literals;

template <typename Result>
struct Case {
    std::string input;
    Result expected;
};

TEST(TextRoutines, SplitByCharKeepsEveryPiece) {
    // n separators give n + 1 pieces, so an empty input still gives one, empty piece.
    const std::vector<Case<std::vector<std::string>>> cases = {
        {"", {""}},      {"a", {"a"}}, {"a|", {"a", ""}}, {"|a", {"", "a"}}, {"a||b", {"a", "", "b"}},
        {"|", {"", ""}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(SplitByChar(input, '|'), expected) << '"' << input << '"';
    }
    // The s suffix keeps both NULs; the second one ends the text and so adds an empty third piece.
    EXPECT_EQ(SplitByChar("a\0b\0"s, '\0'), (std::vector<std::string>{"a", "b", ""}));
}

TEST(TextRoutines, HexTranscriptIsThreeUpperCaseCharactersPerByte) {
    const std::vector<Case<std::string>> cases = {
        {"\x06\x0A\xFF", "06|0A|FF|"},
        {"", ""},
        {"\0"s, "00|"},
        {"az~", "61|7A|7E|"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(HexTranscript(input), expected) << expected;
    }
}

TEST(TextRoutines, HexToTextReadsPairsAndGivesZeroForANonHexPair) {
    // Pairs are read from the left and an odd last digit is dropped. In " 41" the first pair is a
    // space and a 4, which gives a zero byte, and the 1 is left over.
    const std::vector<Case<std::string>> cases = {
        {"414", "A"},      {"4G41", "\0A"s},    {"", ""},       {"G", ""},
        {"4a6B7e", "Jk~"}, {"FF00", "\xFF\0"s}, {" 41", "\0"s}, {"-1", "\0"s},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(HexToText(input), expected) << '"' << input << '"';
    }
}

TEST(TextRoutines, HexRunToTextJoinsThePieces) {
    // Each piece is converted by itself: "414|42" drops the odd 4 and gives "AB", whereas joining
    // the digits first would read 41 44 and give "AD".
    const std::vector<Case<std::string>> cases = {
        {"41|42|", "AB"}, {"4142|43", "ABC"}, {"", ""}, {"414|42", "AB"}, {"||41|", "A"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(HexRunToText(input), expected) << '"' << input << '"';
    }
}

TEST(TextRoutines, IsPrintableHexByteHoldsFrom32To126) {
    // The value counts, not the number of digits, so leading zeros are accepted.
    const std::vector<Case<bool>> cases = {
        {"20", true},
        {"7E", true},
        {"7e", true},
        {"1F", false},
        {"7F", false},
        {"41", true},
        {"", false},
        {"G1", false},
        {" 41", false},
        {"41 ", false},
        {"0041", true},
        {std::string(200, '0') + "41", true},
        // 16^10 + 0x20 would wrap to 0x20 in 32 bits; a long number must not come back into range.
        {"10000000020", false},
        {std::string(40, 'F') + "41", false},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(IsPrintableHexByte(input), expected) << '"' << input << '"';
    }
}

TEST(TextRoutines, IsPrintableHexRunSkipsBlankPieces) {
    // Blanks before the whole run are dropped, so " 41|42|" passes although IsPrintableHexByte
    // refuses " 41"; a space after a bar stays with its piece.
    const std::vector<Case<bool>> cases = {
        {"", true},
        {" 41|42|", true},
        {"41|1F|", false},
        {"41| |42", true},
        {"41||42", true},
        {"\t\r\n41|", true},
        {"|||", true},
        {"41|7F", false},
        // A non-blank piece is tested as it stands, spaces included.
        {"41| 42", false},
        // Bytes above 127 are not blank, however a signed char would sort them.
        {"\xA0", false},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(IsPrintableHexRun(input), expected) << '"' << input << '"';
    }
}

TEST(TextRoutines, IsBlankTrimsBytesUpTo32) {
    const std::vector<Case<bool>> cases = {
        {"", true}, {" \t\r\n\x01", true}, {"\0"s, true}, {" a ", false}, {"!", false}, {"\xFF", false},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(IsBlank(input), expected) << '"' << input << '"';
    }
}

}  // namespace
}  // namespace corvane::protocol
