// Destination texts as the endpoint reads them, without sending anything.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <ios>
#include <optional>
#include <ostream>
#include <string>

#include "net/HostAddress.h"
#include "net/SocketError.h"
#include "support/PrintedName.h"

namespace corvane::net {
namespace {

struct DottedCase {
    const char* text;
    const char* parsed;  // nullptr: not a dotted quad, so it is looked up as a host name
};

// A null expectation is replaced by words here, because streaming a null char pointer is
// undefined.
void PrintTo(const DottedCase& row, std::ostream* out) {
    *out << '"' << row.text << "\" -> " << (row.parsed != nullptr ? row.parsed : "a host name");
}

class DottedQuad : public ::testing::TestWithParam<DottedCase> {};

TEST_P(DottedQuad, IsReadAsFourDecimalNumbers) {
    const auto parsed = ParseDottedQuad(GetParam().text);
    if (GetParam().parsed == nullptr) {
        EXPECT_FALSE(parsed.has_value());
    } else {
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(DottedText(*parsed), GetParam().parsed);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DottedQuad,
                         ::testing::Values(DottedCase{"192.168.1.20", "192.168.1.20"},
                                           DottedCase{"0.0.0.0", "0.0.0.0"},
                                           DottedCase{"255.255.255.255", "255.255.255.255"},
                                           DottedCase{"010.001.000.009", "10.1.0.9"},  // not octal
                                           DottedCase{"256.1.1.1", nullptr}, DottedCase{"1.2.3", nullptr},
                                           DottedCase{"1.2.3.4.5", nullptr}, DottedCase{"1.2.3.", nullptr},
                                           DottedCase{"1..2.3", nullptr}, DottedCase{"0001.2.3.4", nullptr},
                                           DottedCase{" 1.2.3.4", nullptr}, DottedCase{"1.2.3.4 ", nullptr},
                                           DottedCase{"0x7f.0.0.1", nullptr}, DottedCase{"", nullptr}),
                         corvane::testing::PrintedName());

// Every value of every octet, each beside others of one, two and three digits, as the C library writes it.
TEST(DottedText, WritesWhatInetNtopWrites) {
    for (const std::uint32_t others : {0x00000000U, 0x09090909U, 0x63636363U, 0xFFFFFFFFU, 0x0A64FF01U}) {
        for (int shift = 0; shift < 32; shift += 8) {
            for (std::uint32_t octet = 0; octet < 256; ++octet) {
                const std::uint32_t hostOrder = (others & ~(0xFFU << shift)) | (octet << shift);
                in_addr raw{};
                raw.s_addr = htonl(hostOrder);
                char expected[INET_ADDRSTRLEN] = {};
                ASSERT_NE(inet_ntop(AF_INET, &raw, expected, sizeof expected), nullptr);
                ASSERT_EQ(DottedText(Ipv4::FromNetwork(raw.s_addr)), expected) << std::hex << hostOrder;
            }
        }
    }
}

TEST(ResolveHost, LocalhostInAnyCaseIsLoopback) {
    for (const char* host : {"localhost", "LOCALHOST", "LocalHost", "lOcAlHoSt"}) {
        EXPECT_EQ(DottedText(ResolveHost(host)), "127.0.0.1") << host;
    }
}

// The length 18 is 9 for "localhost", 1 for the NUL and 8 for ".example". Read as a C string the
// name would end at the NUL and resolve to loopback, so the lookup has to notice the bytes behind
// it.
TEST(ResolveHost, ANameCutShortByANulByteIsNotFound) {
    EXPECT_THROW(ResolveHost(std::string("localhost\0.example", 18)), SocketError);
    EXPECT_THROW(ResolveHost(""), SocketError);
}

}  // namespace
}  // namespace corvane::net
