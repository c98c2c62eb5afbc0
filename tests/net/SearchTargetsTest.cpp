// What a search can be sent to: an address, a host name, a broadcast address or a range, and what is
// refused before anything is sent.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <optional>
#include <string>
#include <vector>

#include "net/SearchTargets.h"

namespace corvane::net {
namespace {

std::optional<Ipv4> FakeLookup(const std::string& name) {
    if (name == "nas.lan") {
        return ParseDottedQuad("192.168.7.20");
    }
    if (name == "localhost") {
        return Ipv4::Loopback();
    }
    return std::nullopt;
}

TEST(SearchTargetsTest, EachFormGivesTheAddressesItNames) {
    const struct {
        const char* typed;
        bool range;
        std::size_t count;
        const char* first;
        const char* last;
    } cases[] = {
        {"192.168.2.7", false, 1, "192.168.2.7", "192.168.2.7"},
        {"nas.lan", false, 1, "192.168.7.20", "192.168.7.20"},
        {"192.168.2.255", false, 1, "192.168.2.255", "192.168.2.255"},
        {"192.168.2.0/24", true, 254, "192.168.2.1", "192.168.2.254"},
        {"192.168.2.77/24", true, 254, "192.168.2.1", "192.168.2.254"},
        {"192.168.2.9/30", true, 2, "192.168.2.9", "192.168.2.10"},
        {"192.168.2.9/32", true, 1, "192.168.2.9", "192.168.2.9"},
        {"10.20.0.0/20", true, 4094, "10.20.0.1", "10.20.15.254"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        const std::vector<SearchTarget> targets = ReadTargets({row.typed}, FakeLookup);
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0].typed, row.typed);
        EXPECT_EQ(targets[0].range, row.range);
        ASSERT_EQ(targets[0].addresses.size(), row.count);
        EXPECT_EQ(DottedText(targets[0].addresses.front()), row.first);
        EXPECT_EQ(DottedText(targets[0].addresses.back()), row.last);
    }
}

TEST(SearchTargetsTest, WhatCannotBeSearchedIsRefusedWithItsReason) {
    using Kind = TargetProblem::Kind;
    const struct {
        std::vector<std::string> typed;
        Kind kind;
        const char* words;
    } cases[] = {
        {{"nosuch.lan"}, Kind::NotLookedUp, "nosuch.lan could not be looked up"},
        {{"10.0.0.0/19"},
         Kind::TooWide,
         "10.0.0.0/19 holds 8190 addresses; a search reaches at most 4096 (a /20)"},
        {{"10.0.0.0/21", "10.1.0.0/21", "10.2.0.0/29"},
         Kind::TooWide,
         "10.0.0.0/21 10.1.0.0/21 10.2.0.0/29 holds 4098 addresses; a search reaches at most 4096 (a /20)"},
        {{"192.168.2.0/33"}, Kind::Malformed, nullptr},
        {{"192.168.2.0/"}, Kind::Malformed, nullptr},
        {{"192.168.2.0/2x"}, Kind::Malformed, nullptr},
        {{"192.168.2/24"}, Kind::Malformed, nullptr},
        {{"192.168.2.0/024"}, Kind::Malformed, nullptr},
        {{"300.1.1.1"},
         Kind::Malformed,
         "300.1.1.1 is not an IPv4 address, a host name or a range such as 192.168.2.0/24 (a prefix length "
         "of 0 to 32)"},
        {{"nas!box"}, Kind::Malformed, nullptr},
        {{""}, Kind::Malformed, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed.front());
        try {
            ReadTargets(row.typed, FakeLookup);
            ADD_FAILURE() << "accepted";
        } catch (const TargetRefused& refused) {
            EXPECT_EQ(refused.Problem().kind, row.kind);
            if (row.words != nullptr) {
                EXPECT_EQ(refused.what(), std::string(row.words));
            }
        }
    }
}

TEST(SearchTargetsTest, TheBoundCountsAddressesSoAnOverlapCostsNothing) {
    const std::vector<SearchTarget> overlapping =
        ReadTargets({"10.0.0.0/20", "10.0.0.0/21", "10.0.0.5"}, FakeLookup);
    ASSERT_EQ(overlapping.size(), 3u);
    EXPECT_EQ(overlapping[0].addresses.size(), 4094u);
    EXPECT_EQ(overlapping[1].addresses.size(), 2046u) << "each target keeps what it holds";
    EXPECT_EQ(overlapping[2].addresses, std::vector<Ipv4>{*ParseDottedQuad("10.0.0.5")});
    EXPECT_NO_THROW(ReadTargets({"10.0.0.0/20", "10.0.16.0/30"}, FakeLookup)) << "4096 addresses, the bound";
    try {
        ReadTargets({"10.0.0.0/20", "10.0.16.0/29"}, FakeLookup);
        ADD_FAILURE() << "4100 addresses accepted";
    } catch (const TargetRefused& refused) {
        EXPECT_EQ(refused.Problem().kind, TargetProblem::Kind::TooWide);
        EXPECT_EQ(refused.Problem().addresses, 4100u);
    }
}

TEST(SearchTargetsTest, WhatLeadsToThisComputerIsFoundHoweverItIsWritten) {
    const struct {
        const char* typed;
        const char* address;  // the first that leads to this computer; nullptr: none does
        const char* reason;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", "leads to this computer's loopback (127.0.0.1): no device answers there"},
        {"127.255.255.254", "127.255.255.254",
         "leads to this computer's loopback (127.255.255.254): no device answers there"},
        {"localhost", "127.0.0.1", "leads to this computer's loopback (127.0.0.1): no device answers there"},
        {"127.0.0.0/30", "127.0.0.1",
         "leads to this computer's loopback (127.0.0.1): no device answers there"},
        {"0.0.0.0", "0.0.0.0", "leads to this computer (0.0.0.0 stands for it): no device answers there"},
        {"0.1.2.3", "0.1.2.3", "leads to this computer (0.1.2.3 stands for it): no device answers there"},
        {"0.0.0.0/30", "0.0.0.1", "leads to this computer (0.0.0.1 stands for it): no device answers there"},
        {"192.168.2.7", nullptr, nullptr},
        {"nas.lan", nullptr, nullptr},
        {"126.255.255.255", nullptr, nullptr},  // the edges of the two /8s
        {"128.0.0.0", nullptr, nullptr},
        {"1.0.0.0", nullptr, nullptr},
        {"126.255.255.252/30", nullptr, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        const std::vector<SearchTarget> targets = ReadTargets({row.typed}, FakeLookup);
        const std::optional<Ipv4> address = ThisComputerAddress(targets.front());
        const std::optional<TargetProblem> problem = LeadsToThisComputer(targets);
        if (row.address == nullptr) {
            EXPECT_FALSE(address.has_value());
            EXPECT_FALSE(problem.has_value());
            continue;
        }
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(DottedText(*address), row.address);
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->kind, TargetProblem::Kind::ThisComputer);
        EXPECT_EQ(problem->typed, row.typed);
        EXPECT_EQ(problem->address, *address);
        EXPECT_EQ(ReasonInEnglish(*problem), row.reason);
        EXPECT_EQ(DescribeInEnglish(*problem), std::string(row.typed) + " " + row.reason);
    }
}

// Of several targets, the first that leads to this computer is the one told, after those that do not.
TEST(SearchTargetsTest, TheFirstTargetThatLeadsToThisComputerIsTold) {
    const std::vector<SearchTarget> targets =
        ReadTargets({"192.168.2.0/24", "nas.lan", "0.0.0.0", "127.0.0.1"}, FakeLookup);
    const std::optional<TargetProblem> problem = LeadsToThisComputer(targets);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->typed, "0.0.0.0");
    EXPECT_FALSE(LeadsToThisComputer({targets.begin(), targets.begin() + 2}).has_value());
    EXPECT_FALSE(LeadsToThisComputer({}).has_value());
}

TEST(SearchTargetsTest, ALineSplitsAtSpacesCommasAndSemicolons) {
    EXPECT_EQ(SplitTargets(" 10.0.0.1, nas.lan;192.168.2.0/24\t 10.0.0.9 "),
              (std::vector<std::string>{"10.0.0.1", "nas.lan", "192.168.2.0/24", "10.0.0.9"}));
    EXPECT_TRUE(SplitTargets(" ,; ").empty());
}

}  // namespace
}  // namespace corvane::net
