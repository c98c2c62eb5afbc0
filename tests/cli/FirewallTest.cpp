// Judging the firewall's rules for incoming UDP 6666, as nft -j and ufw print them.
#include <gtest/gtest.h>

#include <string>

#include "CaseName.h"
#include "cli/Firewall.h"

namespace corvane::cli {
namespace {

using State = FirewallVerdict::State;

// A ruleset of one table "inet t": its chains as nft -j prints them, then rules as "chain|expressions".
std::string Ruleset(const std::string& chains, const std::vector<std::string>& rules) {
    // The table entry is always present and whatever is in chains is glued on right after it, so
    // each chain text has to begin with its own comma. With no chains and no rules the result is
    // still valid JSON that holds a bare table.
    std::string json =
        R"({"nftables": [{"metainfo": {}}, {"table": {"family": "inet", "name": "t"}})" + chains;
    // Handles run from 10 in list order, across all chains: the first rule is 10 and the second
    // 11, even if they sit in different chains. The expected texts below rely on this numbering.
    int handle = 10;
    for (const std::string& rule : rules) {
        // Each rule needs its bar. Without one, find returns npos, and the whole text would end up
        // both as the chain name and, since npos + 1 wraps to 0, as the expressions.
        const std::size_t bar = rule.find('|');
        json += R"(, {"rule": {"family": "inet", "table": "t", "chain": ")" + rule.substr(0, bar) +
                R"(", "handle": )" + std::to_string(handle++) + R"(, "expr": [)" + rule.substr(bar + 1) +
                "]}}";
    }
    return json + "]}";
}

// The chain is called "in" whichever hook it is given, so a rule written "in|..." also lands in
// the chain on the output hook. Family and table must stay the same as in Ruleset, or the rules
// would belong to no chain.
std::string BaseChain(const std::string& hook, const std::string& policy) {
    return R"(, {"chain": {"family": "inet", "table": "t", "name": "in", "type": "filter", "hook": ")" +
           hook + R"(", "prio": 0, "policy": ")" + policy + R"("}})";
}

// It has no hook and no policy, so packets reach it only through a jump, and one that matches
// nothing here goes back to the calling chain.
const std::string SubChain = R"(, {"chain": {"family": "inet", "table": "t", "name": "sub"}})";
const std::string UdpPort =
    R"({"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": 6666}})";
// Port 6666 is not listed by itself and matches only through the range 6000 to 7000, so both a
// plain number and a range inside a set have to be understood.
const std::string UdpSet =
    R"({"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": {"set": [53, {"range": [6000, 7000]}]}}})";
const std::string OtherPort =
    R"({"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": 53}})";
// Same number as UdpPort but another protocol: a judgement that compared only the port would take
// this for a match.
const std::string TcpPort =
    R"({"match": {"op": "==", "left": {"payload": {"protocol": "tcp", "field": "dport"}}, "right": 6666}})";
// True for every UDP port except 6666, so a drop behind it leaves 6666 alone. Ignoring the
// operator would turn the verdict round.
const std::string NotUdpPort =
    R"({"match": {"op": "!=", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": 6666}})";
// Whether this matches depends on who sends the packet, which a ruleset alone cannot tell. It is
// what leads to the CannotTell verdicts.
const std::string FromSomewhere =
    R"({"match": {"op": "==", "left": {"payload": {"protocol": "ip", "field": "saddr"}}, "right": "10.0.0.1"}})";
const std::string Drop = R"({"drop": null})";
// Refuses the packet with an ICMP answer instead of silence. For the verdict it counts as a drop.
const std::string Reject = R"({"reject": {"type": "icmpx"}})";
const std::string Accept = R"({"accept": null})";
// The target has to be the name given in SubChain.
const std::string JumpSub = R"({"jump": {"target": "sub"}})";

// The description doubles as the test's name through CaseName, so two rows must still differ once
// everything but letters and digits has become an underscore.
struct NftCase {
    const char* what;
    std::string ruleset;
    State state;
    const char* why;
    // Empty when no command is expected, which holds for CannotTell as well as for Accepts.
    const char* fix;
};

class NftTest : public ::testing::TestWithParam<NftCase> {};

// State, reason and command are checked independently, so one run shows every part of a verdict
// that is off.
TEST_P(NftTest, VerdictOnIncomingUdp6666) {
    const FirewallVerdict verdict = JudgeNftRuleset(QByteArray::fromStdString(GetParam().ruleset), 6666);
    EXPECT_EQ(verdict.state, GetParam().state) << GetParam().what;
    EXPECT_EQ(verdict.why.toStdString(), GetParam().why) << GetParam().what;
    EXPECT_EQ(verdict.fix.toStdString(), GetParam().fix) << GetParam().what;
}

// Rules count in order and the policy only at the end. In the accept-before-drop row, handle 10
// accepts UDP 6666, so neither the bare drop at handle 11 nor the drop policy matters. In the jump
// row the jump itself takes handle 10 and the drop in "sub" takes 11, so the command must name
// "sub" and 11. A condition on the sender gives neither a sure drop nor a sure accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, NftTest,
    ::testing::Values(
        NftCase{"no rules at all", Ruleset("", {}), State::Accepts,
                "nftables: no filter chain on the input hook", ""},
        NftCase{"a rule that drops the port",
                Ruleset(BaseChain("input", "accept"), {"in|" + UdpPort + ", " + Drop}), State::Drops,
                "nftables: rule inet t in handle 10 drops incoming UDP 6666",
                "nft delete rule inet t in handle 10"},
        NftCase{"a reject in a set with a range",
                Ruleset(BaseChain("input", "accept"), {"in|" + UdpSet + ", " + Reject}), State::Drops,
                "nftables: rule inet t in handle 10 drops incoming UDP 6666",
                "nft delete rule inet t in handle 10"},
        NftCase{"drops on other ports and protocols pass it",
                Ruleset(BaseChain("input", "accept"),
                        {"in|" + OtherPort + ", " + Drop, "in|" + TcpPort + ", " + Drop,
                         "in|" + NotUdpPort + ", " + Drop}),
                State::Accepts, "nftables: no rule drops incoming UDP 6666", ""},
        NftCase{"an accept before the drop wins",
                Ruleset(BaseChain("input", "drop"), {"in|" + UdpPort + ", " + Accept, "in|" + Drop}),
                State::Accepts, "nftables: no rule drops incoming UDP 6666", ""},
        NftCase{"a drop policy with no accept for the port",
                Ruleset(BaseChain("input", "drop"), {"in|" + OtherPort + ", " + Accept}), State::Drops,
                "nftables: chain inet t in drops by its policy, and no rule accepts UDP 6666",
                "nft insert rule inet t in udp dport 6666 accept"},
        NftCase{"a drop in a chain jumped to",
                Ruleset(BaseChain("input", "accept") + SubChain,
                        {"in|" + JumpSub, "sub|" + UdpPort + ", " + Drop}),
                State::Drops, "nftables: rule inet t sub handle 11 drops incoming UDP 6666",
                "nft delete rule inet t sub handle 11"},
        NftCase{"a drop that depends on the sender cannot be judged",
                Ruleset(BaseChain("input", "accept"), {"in|" + FromSomewhere + ", " + UdpPort + ", " + Drop}),
                State::CannotTell,
                "nftables: rule inet t in handle 10 may drop UDP 6666, under conditions not judged here", ""},
        NftCase{"an accept that depends on the sender leaves the policy's drop in doubt",
                Ruleset(BaseChain("input", "drop"), {"in|" + FromSomewhere + ", " + Accept}),
                State::CannotTell,
                "nftables: chain inet t in drops by its policy unless a rule with conditions not judged here "
                "accepts",
                ""},
        NftCase{"chains on the output hook do not matter",
                Ruleset(BaseChain("output", "drop"), {"in|" + Drop}), State::Accepts,
                "nftables: no filter chain on the input hook", ""},
        NftCase{"text that is not JSON", "nft: permission denied", State::CannotTell,
                "nftables: the rules could not be read: illegal value", ""}),
    testing::CaseName());

// There is no expected reason here, so a change to the wording of a ufw verdict goes unnoticed by
// these rows.
struct UfwCase {
    const char* what;
    const char* status;
    State state;
    const char* fix;
};

class UfwTest : public ::testing::TestWithParam<UfwCase> {};

TEST_P(UfwTest, VerdictOnIncomingUdp6666) {
    const FirewallVerdict verdict = JudgeUfwStatus(QString::fromUtf8(GetParam().status), 6666);
    EXPECT_EQ(verdict.state, GetParam().state) << GetParam().what;
    EXPECT_EQ(verdict.fix.toStdString(), GetParam().fix) << GetParam().what;
}

// The second and third rows share the incoming default of deny and differ in their rule: 22/tcp
// does not cover 6666/udp, so the default decides, while an ALLOW IN for 6666/udp overrides it.
// Spacing between columns and the "(routed)" part vary between rows, and the inactive status has
// no default line at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, UfwTest,
    ::testing::Values(UfwCase{"inactive", "Status: inactive\n", State::Accepts, ""},
                      UfwCase{"denying with no rule for the port",
                              "Status: active\nDefault: deny (incoming), allow (outgoing), disabled "
                              "(routed)\n\nTo Action From\n"
                              "22/tcp ALLOW IN Anywhere\n",
                              State::Drops, "ufw allow 6666/udp"},
                      UfwCase{"denying but allowing the port",
                              "Status: active\nDefault: deny (incoming), allow (outgoing)\n\nTo Action From\n"
                              "6666/udp                   ALLOW IN    Anywhere\n",
                              State::Accepts, ""},
                      UfwCase{"allowing by default",
                              "Status: active\nDefault: allow (incoming), allow (outgoing)\n", State::Accepts,
                              ""}),
    testing::CaseName());

}  // namespace
}  // namespace corvane::cli
