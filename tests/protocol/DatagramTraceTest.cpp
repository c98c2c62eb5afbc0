/*
 * Compares the four text lines a DatagramTrace gives for a datagram with a deliberately plain
 * rendering built one byte at a time. The plain version serves as the definition, so the expected
 * text comes from it and not from stored strings. Each case checks the lines together, then their
 * count and the length reported for each one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "protocol/ControlBytes.h"
#include "protocol/DatagramTrace.h"

namespace corvane::protocol {
namespace {

using namespace std::string_literals;

// The four lines written out byte by byte, the way the trace defines them.
std::vector<std::string> TraceLinesByDefinition(const std::string& datagram, const std::string& binding) {
    std::string code = "Code:";
    std::string hex = "Hex:";
    for (const char c : datagram) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 32 to 126 take two characters and the others three, so 'A' adds "A " and 0x06 adds
        // "_  ".
        code += byte >= 32 && byte <= 126 ? std::string{c, ' '} : "_  ";
        // Two hex digits, the bar and the closing zero fill the four chars exactly; an unsigned
        // byte cannot need a third digit.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X|", byte);
        hex += digits;
    }
    return {"=======New Record=======", binding, code, hex};
}

std::string EveryByteValue() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string RandomBytes(std::size_t size) {
    std::mt19937 random(6666);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() % 256);
    }
    return bytes;
}

TEST(DatagramTrace, RendersTheSameLinesAsWritingThemOutByteByByte) {
    struct Case {
        const char* name;
        std::string datagram;
        std::string ip;
        std::uint32_t port;
    };
    // The s suffix keeps the zero byte in the second case; a plain literal would end the string
    // there.
    const std::vector<Case> cases = {
        {"one printable byte", "A", "0.0.0.0", 6666},
        {"control bytes and the edges of the printable range", "\x06\x1F \x7E\x7F\0\xFF"s, "10.66.1.1", 6666},
        {"every byte value", EveryByteValue(), "255.255.255.255", 65535},
        {"a full datagram of random bytes", RandomBytes(MaxDatagramSize), "0.0.0.0", 6666},
        {"no bytes at all", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DatagramTrace trace(c.datagram, c.ip, c.port);
        const std::vector<std::string> expected =
            TraceLinesByDefinition(c.datagram, c.ip + ":" + std::to_string(c.port));
        EXPECT_EQ(trace.Lines(), expected);
        ASSERT_EQ(trace.Count(), expected.size());
        for (std::size_t line = 0; line < trace.Count(); ++line) {
            EXPECT_EQ(trace.Size(line), expected[line].size()) << "line " << line;
        }
    }
}

}  // namespace
}  // namespace corvane::protocol
