#include "protocol/WakePacket.h"

#include <algorithm>

#include "protocol/TextRoutines.h"

namespace corvane::protocol {
std::optional<MacAddress> ParseMacAddress(std::string_view text) {
    constexpr std::size_t Length = 17;  // "xx:xx:xx:xx:xx:xx"
    if (text.size() != Length) {
        return std::nullopt;
    }
    const char separator = text[2];
    if (separator != ':' && separator != '-') {
        return std::nullopt;
    }
    MacAddress mac{};
    for (std::size_t index = 0; index < mac.size(); ++index) {
        const std::size_t at = index * 3;
        const int high = HexDigitValue(text[at]);
        const int low = HexDigitValue(text[at + 1]);
        if (high < 0 || low < 0 || (index + 1 < mac.size() && text[at + 2] != separator)) {
            return std::nullopt;
        }
        mac[index] = static_cast<unsigned char>(high * 16 + low);
    }
    const auto all = [&](unsigned char value) {
        return std::all_of(mac.begin(), mac.end(), [value](unsigned char byte) { return byte == value; });
    };
    if (all(0x00) || all(0xFF)) {
        return std::nullopt;
    }
    return mac;
}

std::string MacText(const MacAddress& mac) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : mac) {
        if (!text.empty()) {
            text += ':';
        }
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

std::string MagicPacket(const MacAddress& mac) {
    constexpr int Repeats = 16;
    std::string packet(6, '\xFF');
    for (int copy = 0; copy < Repeats; ++copy) {
        packet.append(reinterpret_cast<const char*>(mac.data()), mac.size());
    }
    return packet;
}

}  // namespace corvane::protocol
