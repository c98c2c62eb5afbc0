#include "protocol/TextRoutines.h"

#include "protocol/PieceCursor.h"

namespace corvane::protocol {

namespace {

constexpr char UpperHexDigits[] = "0123456789ABCDEF";

bool IsSpaceOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view TrimStart(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsSpaceOrControl(text[first])) {
        ++first;
    }
    return text.substr(first);
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::vector<std::string> SplitByChar(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    PieceCursor cursor(text, separator);
    for (std::string_view piece; cursor.Next(piece);) {
        pieces.emplace_back(piece);
    }
    return pieces;
}

// Every third character is a "|" from the start, so each byte writes just its two digits: a trace of a
// full datagram is 24K characters, and appending them one by one costs a size check each.
std::string HexTranscript(std::string_view bytes) {
    std::string transcript(bytes.size() * 3, '|');
    std::size_t at = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        transcript[at] = UpperHexDigits[byte >> 4];
        transcript[at + 1] = UpperHexDigits[byte & 0x0F];
        at += 3;
    }
    return transcript;
}

std::string HexToText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        bytes += (high < 0 || low < 0) ? '\0' : static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string HexRunToText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    PieceCursor cursor(text, '|');
    for (std::string_view piece; cursor.Next(piece);) {
        bytes += HexToText(piece);
    }
    return bytes;
}

bool IsPrintableHexByte(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    // Leading zeros may make the text long; once the value passes 126 it stays out of range, so it is
    // capped there instead of being allowed to overflow.
    unsigned value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return false;
        }
        if (value <= 126) {
            value = value * 16 + static_cast<unsigned>(digit);
        }
    }
    return value >= 32 && value <= 126;
}

bool IsPrintableHexRun(std::string_view text) {
    PieceCursor cursor(TrimStart(text), '|');
    for (std::string_view piece; cursor.Next(piece);) {
        if (!IsBlank(piece) && !IsPrintableHexByte(piece)) {
            return false;
        }
    }
    return true;
}

bool IsBlank(std::string_view text) {
    return TrimStart(text).empty();
}

}  // namespace corvane::protocol
