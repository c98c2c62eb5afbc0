// Which answer of a search by broadcast and to one address names the device at that address, and tells
// the link it is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseName.h"
#include "cli/AddressAnswer.h"

namespace corvane::cli {
namespace {

struct Offered {
    Claim claim;        // sender, name, claimed address
    std::string link;   // the interface it came in on
    bool ends = false;  // what Offer gives: the search may end
};

struct AddressAnswerCase {
    const char* what;
    std::vector<Offered> answers;  // in order of arrival
    std::string name, link;        // taken; empty: none
};

class AddressAnswerTest : public ::testing::TestWithParam<AddressAnswerCase> {};

TEST_P(AddressAnswerTest, TakesTheAddressOwnAnswerBeforeAnyOtherClaim) {
    const AddressAnswerCase& row = GetParam();
    AddressAnswer answer("10.66.1.90");
    for (const Offered& offered : row.answers) {
        model::THeardFrom heard;
        heard.SenderIP = offered.claim.sender;
        heard.InterfaceName = offered.link;
        EXPECT_EQ(answer.Offer(offered.claim, heard), offered.ends) << offered.claim.name;
    }
    EXPECT_EQ(answer.Named(), !row.name.empty());
    EXPECT_EQ(answer.Name(), row.name);
    EXPECT_EQ(answer.Heard().InterfaceName, row.link);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressAnswerTest,
    ::testing::Values(AddressAnswerCase{"the device answers on its own link, which ends the search",
                                        {{{"10.66.1.90", "Wireless-Box", "10.66.1.90"}, "cvw", true}},
                                        "Wireless-Box",
                                        "cvw"},
                      AddressAnswerCase{"other devices of the broadcast are not taken",
                                        {{{"10.66.1.20", "Storage-1", "10.66.1.20"}, "cv1", false},
                                         {{"10.66.1.90", "Wireless-Box", "10.66.1.90"}, "cvw", true}},
                                        "Wireless-Box",
                                        "cvw"},
                      AddressAnswerCase{"an impostor first is replaced by the address's own answer",
                                        {{{"10.66.1.95", "NAS-Evil", "10.66.1.90"}, "cvw", false},
                                         {{"10.66.1.90", "Real-Box", "10.66.1.90"}, "cvw", true}},
                                        "Real-Box",
                                        "cvw"},
                      AddressAnswerCase{
                          "the first answer from the address stays, a conflicting second does not replace it",
                          {{{"10.66.1.90", "Real-Box", "10.66.1.90"}, "cvw", true},
                           {{"10.66.1.90", "Other-Box", "10.66.1.90"}, "cv1", true}},
                          "Real-Box",
                          "cvw"},
                      AddressAnswerCase{"another sender's claim is kept when the address never answers",
                                        {{{"10.66.9.1", "Behind-NAT", "10.66.1.90"}, "cv1", false},
                                         {{"10.66.9.2", "Later", "10.66.1.90"}, "cv2", false}},
                                        "Behind-NAT",
                                        "cv1"},
                      AddressAnswerCase{"the address answering in another's name names no device here",
                                        {{{"10.66.1.90", "Box", "10.66.1.91"}, "cvw", false}},
                                        "",
                                        ""},
                      AddressAnswerCase{"no answer at all", {}, "", ""}),
    testing::CaseName{});

}  // namespace
}  // namespace corvane::cli
