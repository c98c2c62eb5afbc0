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

TEST(SearchTargetsTest, ALineSplitsAtSpacesCommasAndSemicolons) {
    EXPECT_EQ(SplitTargets(" 10.0.0.1, nas.lan;192.168.2.0/24\t 10.0.0.9 "),
              (std::vector<std::string>{"10.0.0.1", "nas.lan", "192.168.2.0/24", "10.0.0.9"}));
    EXPECT_TRUE(SplitTargets(" ,; ").empty());
}

}  // namespace
}  // namespace corvane::net
