#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::protocol {

// All texts here are byte strings.

// The pieces between separators: k separators give k + 1 pieces, the empty text one empty piece.
std::vector<std::string> SplitByChar(std::string_view text, char separator);

// Two upper-case hex digits and "|" per byte: 0x06 0x0A 0xFF gives "06|0A|FF|".
std::string HexTranscript(std::string_view bytes);

// The value of one hex digit (either case), or -1.
int HexDigitValue(char c);

// The bytes that two-digit hex pairs denote; a pair that is not hex gives 0, an odd last digit is ignored.
std::string HexToText(std::string_view text);

// HexToText of every "|"-separated piece, concatenated.
std::string HexRunToText(std::string_view text);

// True when the text, read as a hex number, is from 32 to 126; false for text that is not hex.
bool IsPrintableHexByte(std::string_view text);

// True when every non-blank "|"-separated piece passes IsPrintableHexByte (leading bytes 0..32 removed
// first).
bool IsPrintableHexRun(std::string_view text);

// True for the bytes from 32 to 126, which a token and the trace show as themselves.
inline bool IsPrintableByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte <= 126;
}

// True when nothing is left after removing the bytes 0..32 at both ends.
bool IsBlank(std::string_view text);

}  // namespace corvane::protocol
