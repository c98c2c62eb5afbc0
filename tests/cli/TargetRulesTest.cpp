// What corvane-cli says of --to beside what the targets' reader checks: this computer's own addresses,
// and another subnet's broadcast address, which routers do not forward.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "cli/TargetRules.h"

namespace corvane::cli {
namespace {

// The lab's side of a router: one interface, 10.66.1.1/24.
std::vector<net::Ipv4Interface> Local() {
    net::Ipv4Interface cv1;
    cv1.name = "cv1";
    cv1.address = "10.66.1.1";
    cv1.broadcast = "10.66.1.255";
    cv1.subnet = {*net::ParseDottedQuad("10.66.1.1"), 24};
    return {cv1};
}

net::SearchTarget Target(const std::string& typed) {
    return net::ReadTargets({typed}, [](const std::string&) { return std::optional<net::Ipv4>(); }).front();
}

TEST(TargetRulesTest, OnlyAnotherSubnetsBroadcastAddressGetsTheRangeInstead) {
    const struct {
        const char* typed;
        const char* range;  // nullptr: none
    } cases[] = {
        {"10.66.20.255", "10.66.20.0/24"},
        {"10.66.1.255", nullptr},  // this computer's own subnet: its broadcast goes out as a broadcast
        {"10.66.20.254", nullptr},
        {"10.66.20.0/24", nullptr},
        {"10.66.20.255/32", nullptr},  // a range, as typed
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        const std::optional<std::string> range = RangeInsteadOfBroadcast(Target(row.typed), Local());
        EXPECT_EQ(range.value_or("none"), row.range != nullptr ? row.range : "none");
    }
}

TEST(TargetRulesTest, ThisComputersOwnAddressesHoldNoDevice) {
    const struct {
        const char* typed;
        const char* reason;  // nullptr: none
    } cases[] = {
        {"127.0.0.1", "leads to this computer's loopback (127.0.0.1): no device answers there"},
        {"127.1.2.3", "leads to this computer's loopback (127.1.2.3): no device answers there"},
        {"0.0.0.0", "leads to this computer (0.0.0.0 stands for it): no device answers there"},
        {"127.0.0.0/30", "leads to this computer's loopback (127.0.0.1): no device answers there"},
        {"10.66.1.20", nullptr},
        {"128.0.0.1", nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(NoDeviceThere(Target(row.typed)).value_or("none"),
                  row.reason != nullptr ? row.reason : "none");
    }
}

}  // namespace
}  // namespace corvane::cli
