#include "cli/memory/KnownText.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "protocol/TextRoutines.h"
#include "protocol/WakePacket.h"

namespace corvane::cli::memory {
namespace {

// The heading names the format's version. Version 1 had no link MAC and version 2 no sender; their
// files are read as they are, and the current version is written.
const std::string HeadingPrefix = "corvane-cli known devices ";
constexpr int Version = 3;
const std::string Heading = HeadingPrefix + std::to_string(Version);
// The fields of a line in each version, from version 1 on.
constexpr std::size_t FieldCounts[] = {7, 8, 9};

std::string Escape(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            text += '%';
            text += Digits[byte >> 4];
            text += Digits[byte & 0x0F];
        } else {
            text += c;
        }
    }
    return text;
}

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
    throw KnownTextError("line " + std::to_string(line) + ": " + what);
}

std::string Unescape(const std::string& text, std::size_t line) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) < 0x20) {
            Fail(line, "a control character that should have been escaped");
        }
        if (text[at] != '%') {
            bytes += text[at];
            continue;
        }
        const int high = at + 2 < text.size() ? protocol::HexDigitValue(text[at + 1]) : -1;
        const int low = at + 2 < text.size() ? protocol::HexDigitValue(text[at + 2]) : -1;
        if (high < 0 || low < 0) {
            Fail(line, "a % that is not followed by two hex digits");
        }
        bytes += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return bytes;
}

std::int64_t Seconds(const std::string& text, std::size_t line) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        Fail(line, "\"" + Escape(text) + "\" is not a time");
    }
    return value;
}

// A MAC field: empty, or a MAC as protocol::MacText writes it.
std::string MacField(const std::string& field, std::size_t line) {
    const std::string text = Unescape(field, line);
    if (!text.empty()) {
        const std::optional<protocol::MacAddress> mac = protocol::ParseMacAddress(text);
        if (!mac || protocol::MacText(*mac) != text) {
            Fail(line, "\"" + field + "\" is not a MAC address");
        }
    }
    return text;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The version a heading names: 0 when it names none, and more than any written so far when its number
// is too long to hold.
int VersionOf(const std::string& heading) {
    if (!heading.starts_with(HeadingPrefix)) {
        return 0;
    }
    const std::string number = heading.substr(HeadingPrefix.size());
    if (number.empty() || number.front() == '0' ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    int version = 0;
    const bool held =
        std::from_chars(number.data(), number.data() + number.size(), version).ec == std::errc();
    return held ? version : std::numeric_limits<int>::max();
}

}  // namespace

std::string WriteKnownText(const std::vector<KnownDevice>& devices) {
    std::string text = Heading + '\n';
    for (const KnownDevice& device : devices) {
        text += Escape(device.mac) + '\t' + Escape(device.address) + '\t' + Escape(device.interfaceName) +
                '\t' + Escape(device.target) + '\t' + std::to_string(device.firstSeen) + '\t' +
                std::to_string(device.lastSeen) + '\t' + Escape(device.name) + '\t' + Escape(device.linkMac) +
                '\t' + Escape(device.sender) + '\n';
    }
    return text;
}

std::vector<KnownDevice> ReadKnownText(const std::string& text) {
    const std::size_t headingEnd = text.find('\n');
    const std::string heading = text.substr(0, headingEnd);
    const int version = VersionOf(heading);
    if (version > Version) {
        // Written by a later corvane-cli, whose fields this one cannot tell.
        Fail(1, "\"" + Escape(heading) + "\" is of a newer corvane-cli, which this one cannot read");
    }
    if (version == 0) {
        Fail(1, "not \"" + Heading + "\"");
    }
    const std::size_t fieldCount = FieldCounts[version - 1];
    std::vector<KnownDevice> devices;
    std::size_t number = 1;
    for (std::size_t start = headingEnd + 1; headingEnd != std::string::npos && start < text.size();) {
        ++number;
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            Fail(number, "cut short: no line end");
        }
        const std::vector<std::string> fields = Fields(text.substr(start, end - start));
        start = end + 1;
        if (fields.size() != fieldCount) {
            Fail(number, std::to_string(fields.size()) + " fields, not " + std::to_string(fieldCount));
        }
        KnownDevice device;
        device.mac = MacField(fields[0], number);
        if (version >= 2) {
            device.linkMac = MacField(fields[7], number);
        }
        if (version >= 3) {
            device.sender = Unescape(fields[8], number);
        }
        device.address = Unescape(fields[1], number);
        if (device.address.empty()) {
            Fail(number, "no address");
        }
        device.interfaceName = Unescape(fields[2], number);
        device.target = Unescape(fields[3], number);
        device.firstSeen = Seconds(fields[4], number);
        device.lastSeen = Seconds(fields[5], number);
        device.name = Unescape(fields[6], number);
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace corvane::cli::memory
