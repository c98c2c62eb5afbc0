// What the answers to one search claim, beside who sent them: impostors, addresses claimed twice and
// address conflicts, which the device list (first answer for an address) cannot show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseName.h"
#include "cli/Claims.h"

namespace corvane::cli {
namespace {

struct ClaimsCase {
    const char* what;
    std::vector<Claim> heard;  // sender, name, claimed address, in order of arrival
    std::vector<std::string> findings;
};

class ClaimFindingsTest : public ::testing::TestWithParam<ClaimsCase> {};

TEST_P(ClaimFindingsTest, TellsWhatTheListCannot) {
    Claims claims;
    for (const Claim& claim : GetParam().heard) {
        claims.Heard(claim.sender, claim.name, claim.address);
    }
    std::vector<std::string> findings;
    for (const QString& finding : ClaimFindings(claims.All())) {
        findings.push_back(finding.toStdString());
    }
    EXPECT_EQ(findings, GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClaimFindingsTest,
    ::testing::Values(
        ClaimsCase{"devices that answer from the addresses they name",
                   {{"10.66.1.20", "Storage-1", "10.66.1.20"},
                    {"10.66.1.40", "New-Box", "10.66.1.40"},
                    {"10.66.1.20", "Storage-1", "10.66.1.20"}},
                   {}},
        ClaimsCase{"an impostor naming another's address",
                   {{"10.66.1.20", "Storage-1", "10.66.1.20"}, {"10.66.1.30", "NAS-Evil", "10.66.1.20"}},
                   {"NAS-Evil answered from 10.66.1.30 but names 10.66.1.20 as its address",
                    "10.66.1.20 is claimed by 2 senders: 10.66.1.20 (Storage-1) and 10.66.1.30 (NAS-Evil)"}},
        ClaimsCase{"a record naming an address off the LAN, claimed once",
                   {{"10.66.1.30", "Far", "192.0.2.7"}},
                   {"Far answered from 10.66.1.30 but names 192.0.2.7 as its address"}},
        ClaimsCase{"two devices answering from one address",
                   {{"10.66.1.20", "Storage-1", "10.66.1.20"}, {"10.66.1.20", "Other-Box", "10.66.1.20"}},
                   {"address conflict: 10.66.1.20 answers as Storage-1 and Other-Box, two devices or more on "
                    "one address"}},
        ClaimsCase{"a name with a control character is shown escaped",
                   {{"10.66.1.30", "Evil\x1b[31m", "10.66.1.20"}},
                   {"Evil\\x1b[31m answered from 10.66.1.30 but names 10.66.1.20 as its address"}}),
    testing::CaseName());

TEST(Claims, AFloodCostsNoMoreThanTheBound) {
    Claims claims;
    for (std::size_t device = 0; device < Claims::Kept + 10; ++device) {
        claims.Heard("10.66.1.30", "Invented-" + std::to_string(device), "11.0.0.1");
    }
    EXPECT_EQ(claims.All().size(), Claims::Kept);
}

}  // namespace
}  // namespace corvane::cli
