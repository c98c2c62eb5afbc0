// The line of details' failure that tells who answered the GET with an ICMP error, and what it means.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "CaseName.h"
#include "cli/UndeliveredGet.h"
#include "net/HostAddress.h"

namespace corvane::cli {
namespace {

struct UndeliveredCase {
    const char* what;
    const char* destination;
    bool icmp;
    int error;
    std::uint8_t type;
    std::uint8_t code;
    const char* reporter;
    const char* line;
};

net::Ipv4 Address(const char* dotted) {
    return *net::ParseDottedQuad(dotted);
}

// This host: cv1 holds 10.66.1.1/24, cvw 10.66.1.77/24.
std::vector<net::Ipv4Interface> Interfaces() {
    net::Ipv4Interface cv1;
    cv1.name = "cv1";
    cv1.address = "10.66.1.1";
    cv1.subnet = {net::Ipv4::FromOctets(10, 66, 1, 1), 24};
    net::Ipv4Interface cvw;
    cvw.name = "cvw";
    cvw.address = "10.66.1.77";
    cvw.subnet = {net::Ipv4::FromOctets(10, 66, 1, 77), 24};
    return {cv1, cvw};
}

class UndeliveredGetTest : public ::testing::TestWithParam<UndeliveredCase> {};

TEST_P(UndeliveredGetTest, SaysWhoAnsweredAndWhatItMeans) {
    const UndeliveredCase& given = GetParam();
    net::DeliveryError error;
    error.destination = Address(given.destination);
    error.port = 6666;
    error.icmp = given.icmp;
    error.error = given.error;
    error.type = given.type;
    error.code = given.code;
    error.reporter = given.icmp ? Address(given.reporter) : net::Ipv4();
    EXPECT_EQ(UndeliveredGet(error, Interfaces()).toStdString(), given.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndeliveredGetTest,
    ::testing::Values(
        UndeliveredCase{
            "a router with an unreachable route", "10.66.77.5", true, EHOSTUNREACH, 3, 1, "10.66.1.2",
            "10.66.1.2, on the way to 10.66.77.5, answered the GET with ICMP \"host unreachable\""},
        UndeliveredCase{
            "a router without a route", "10.66.79.5", true, ENETUNREACH, 3, 0, "10.66.1.2",
            "10.66.1.2, on the way to 10.66.79.5, answered the GET with ICMP \"network unreachable\""},
        UndeliveredCase{"a router's filter", "10.66.78.5", true, EHOSTUNREACH, 3, 13, "10.66.1.2",
                        "10.66.1.2, on the way to 10.66.78.5, answered the GET with ICMP \"communication "
                        "administratively prohibited\""},
        UndeliveredCase{
            "a routing loop", "10.66.80.5", true, EHOSTUNREACH, 11, 0, "10.66.1.2",
            "10.66.1.2, on the way to 10.66.80.5, answered the GET with ICMP \"time to live exceeded "
            "in transit\""},
        UndeliveredCase{
            "a device whose service is not running", "10.66.1.21", true, ECONNREFUSED, 3, 3, "10.66.1.21",
            "10.66.1.21 answered the GET with ICMP \"port unreachable\": nothing listens on its port "
            "6666"},
        UndeliveredCase{"a device that refuses it otherwise", "10.66.1.21", true, EHOSTUNREACH, 3, 10,
                        "10.66.1.21",
                        "10.66.1.21 answered the GET with ICMP \"host administratively prohibited\""},
        UndeliveredCase{
            "no neighbour on the own link", "10.66.1.99", true, EHOSTUNREACH, 3, 1, "10.66.1.1",
            "this host (10.66.1.1) gave up the GET: nothing on cv1 answered its ARP for 10.66.1.99 "
            "(ICMP \"host unreachable\")"},
        UndeliveredCase{
            "no neighbour on the second link of one subnet", "10.66.1.91", true, EHOSTUNREACH, 3, 1,
            "10.66.1.77",
            "this host (10.66.1.77) gave up the GET: nothing on cvw answered its ARP for 10.66.1.91 "
            "(ICMP \"host unreachable\")"},
        UndeliveredCase{
            "no answer from the gateway towards a device elsewhere", "10.66.9.20", true, EHOSTUNREACH, 3, 1,
            "10.66.1.1",
            "this host (10.66.1.1) gave up the GET: nothing on cv1 answered its ARP for the gateway "
            "towards 10.66.9.20 (ICMP \"host unreachable\")"},
        UndeliveredCase{"a reject rule of this host's own firewall", "10.66.1.21", true, ECONNREFUSED, 3, 3,
                        "10.66.1.1",
                        "this host (10.66.1.1) refused the GET itself with ICMP \"port unreachable\""},
        UndeliveredCase{
            "an ICMP message without a name", "10.66.1.21", true, EPROTO, 40, 2, "10.66.1.2",
            "10.66.1.2, on the way to 10.66.1.21, answered the GET with ICMP \"type 40, code 2\""},
        UndeliveredCase{"this host's own error, no ICMP message", "10.66.1.21", false, EMSGSIZE, 0, 0, "",
                        "this host could not deliver the GET to 10.66.1.21: Message too long"}),
    testing::CaseName());

}  // namespace
}  // namespace corvane::cli
