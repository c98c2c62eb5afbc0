// Judging the firewalls' rules for the answers to SCAN and GET, from what they print for real rulesets
// (tests/cli/fixtures/firewall, made by its capture.sh).
#include <gtest/gtest.h>

#include <QFile>

#include <string>

#include "CaseName.h"
#include "cli/Firewall.h"

namespace corvane::cli {
namespace {

using State = FirewallVerdict::State;

QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(CORVANE_FIREWALL_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The lab's networks: cv1 and cv2, each a /24 with the host at .1.
std::vector<LocalNetwork> Networks(int count) {
    std::vector<LocalNetwork> networks;
    for (int n = 1; n <= count; ++n) {
        networks.push_back(
            {QStringLiteral("cv%1").arg(n), (10u << 24) | (66u << 16) | (std::uint32_t(n) << 8) | 1u, 24});
    }
    return networks;
}

const char* const KeepNft =
    "\nto keep it after a reboot, put \"ip saddr %s udp dport 6666 accept\" first in chain input of table "
    "inet filter in /etc/nftables.conf";

std::string NftFix(const std::string& subnets) {
    std::string keep = KeepNft;
    keep.replace(keep.find("%s"), 2, subnets);
    return "sudo nft insert rule inet filter input ip saddr " + subnets + " udp dport 6666 accept" + keep;
}

struct Case {
    const char* what;
    const char* fixture;
    int networks;
    State state;
    std::string why;
    std::string fix;
};

void Expect(const FirewallVerdict& verdict, const Case& expected) {
    EXPECT_EQ(verdict.state, expected.state) << expected.what;
    EXPECT_EQ(verdict.why.toStdString(), expected.why) << expected.what;
    EXPECT_EQ(verdict.fix.toStdString(), expected.fix) << expected.what;
    // A fix only ever adds an allow.
    EXPECT_EQ(verdict.fix.toStdString().find("delete"), std::string::npos) << expected.what;
}

class NftTest : public ::testing::TestWithParam<Case> {};

TEST_P(NftTest, JudgesAsTheKernelWould) {
    Expect(JudgeNftRuleset(Fixture(GetParam().fixture), Networks(GetParam().networks)), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Rulesets, NftTest,
    ::testing::Values(
        Case{"stateful and open", "stateful-open.json", 2, State::Accepts,
             "nftables lets the answers to SCAN and GET in on cv1, cv2", ""},
        Case{"stateful and closed: only the answers to GET come in", "stateful-closed.json", 2, State::Drops,
             "nftables: the policy of chain inet filter input drops the answers to SCAN on cv1, cv2",
             NftFix("{ 10.66.1.0/24, 10.66.2.0/24 }")},
        Case{"open through verdict maps", "verdict-map.json", 2, State::Accepts,
             "nftables lets the answers to SCAN and GET in on cv1, cv2", ""},
        Case{"a catch-all drop is never deleted", "catch-all-drop.json", 1, State::Drops,
             "nftables: rule inet filter input handle 6 drops the answers to SCAN on cv1",
             NftFix("10.66.1.0/24")},
        Case{"a subnet let in, another not", "subnet-allow.json", 2, State::Drops,
             "nftables: the policy of chain inet filter input drops the answers to SCAN on cv2",
             NftFix("10.66.2.0/24")},
        Case{"one host let in cannot be judged", "host-allow.json", 1, State::CannotTell,
             "cannot tell: nftables rule inet filter input handle 3 decides on the answers to SCAN on cv1 by "
             "what is not judged here",
             ""},
        Case{"a rule dropping the port", "port-drop.json", 1, State::Drops,
             "nftables: rule inet filter input handle 2 drops the answers to SCAN and GET on cv1",
             NftFix("10.66.1.0/24")},
        Case{"connection states before connection tracking", "before-conntrack.json", 1, State::Accepts,
             "nftables lets the answers to SCAN and GET in on cv1", ""},
        Case{"firewalld's own ruleset", "firewalld-ruleset.json", 1, State::Drops,
             "nftables: rule inet firewalld filter_IN_public handle 72 drops the answers to SCAN on cv1",
             "sudo firewall-cmd --permanent --add-service=corvane && sudo firewall-cmd --reload"},
        Case{"text that is not JSON", "ufw-closed.txt", 1, State::CannotTell,
             "cannot tell: the nftables rules could not be read: illegal value", ""}),
    testing::CaseName());

TEST(NftTest, TablesOfAnotherFirewallAreLeftToIt) {
    const FirewallVerdict verdict =
        JudgeNftRuleset(Fixture("firewalld-ruleset.json"), Networks(1), {QStringLiteral("inet firewalld")});
    EXPECT_EQ(verdict.state, State::Accepts) << verdict.why.toStdString();
}

// A ruleset of one input chain with the rules given, each an expression list as nft -j prints it.
QByteArray OneChain(const std::vector<std::string>& rules) {
    std::string json =
        R"({"nftables": [{"chain": {"family": "inet", "table": "t", "name": "in", "type": "filter", )"
        R"("hook": "input", "prio": 0, "policy": "accept"}})";
    for (std::size_t i = 0; i < rules.size(); ++i) {
        json += R"(, {"rule": {"family": "inet", "table": "t", "chain": "in", "handle": )" +
                std::to_string(i + 1) + R"(, "expr": [)" + rules[i] + "]}}";
    }
    return QByteArray::fromStdString(json + "]}");
}

std::string DropFrom(const std::string& address) {
    return R"({"match": {"op": "==", "left": {"payload": {"protocol": "ip", "field": "saddr"}}, "right": ")" +
           address + R"("}}, {"drop": null})";
}

TEST(NftTest, LongChainsAreWalkedWithoutDeepStacks) {
    // A block list of five thousand senders elsewhere passes the answers.
    std::vector<std::string> rules;
    for (int i = 0; i < 5000; ++i) {
        rules.push_back(DropFrom("192.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)));
    }
    EXPECT_EQ(JudgeNftRuleset(OneChain(rules), Networks(1)).state, State::Accepts);
    // Thousands of single senders on the devices' own subnet cannot be judged, and are not followed
    // further than is safe.
    rules.clear();
    for (int i = 0; i < 2000; ++i) {
        rules.push_back(DropFrom("10.66.1." + std::to_string(i % 250 + 2)));
    }
    const FirewallVerdict verdict = JudgeNftRuleset(OneChain(rules), Networks(1));
    EXPECT_EQ(verdict.state, State::CannotTell);
    EXPECT_EQ(
        verdict.why.toStdString(),
        "cannot tell: nftables rule inet t in handle 1 decides on the answers to SCAN and GET on cv1 by what "
        "is not judged here");
}

TEST(NftTest, HostileJsonIsNotJudged) {
    for (const char* json :
         {"[]", R"({"nftables": 7})", R"({"nftables": [{"rule": {"expr": 5}}, 3, null]})"}) {
        EXPECT_NE(JudgeNftRuleset(json, Networks(1)).state, State::Drops) << json;
    }
}

TEST(NftTest, NoNetworkIsNotJudged) {
    EXPECT_EQ(JudgeNftRuleset(Fixture("stateful-open.json"), {}).state, State::CannotTell);
}

std::string UfwFix(const std::string& insert, const std::vector<std::string>& subnets) {
    std::string fix;
    for (const std::string& subnet : subnets) {
        fix += (fix.empty() ? "" : " && ") + std::string("sudo ufw ") + insert + "allow from " + subnet +
               " to any app corvane";
    }
    return fix;
}

class UfwTest : public ::testing::TestWithParam<Case> {};

TEST_P(UfwTest, JudgesItsRulesInOrder) {
    Expect(JudgeUfwStatus(QString::fromUtf8(Fixture(GetParam().fixture)), Networks(GetParam().networks)),
           GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, UfwTest,
    ::testing::Values(
        Case{"denying with no rule for the port", "ufw-closed.txt", 2, State::Drops,
             "ufw: the default policy (deny incoming) drops the answers to SCAN on cv1, cv2",
             UfwFix("", {"10.66.1.0/24", "10.66.2.0/24"})},
        Case{"the LAN's subnet allowed", "ufw-subnet.txt", 2, State::Drops,
             "ufw: the default policy (deny incoming) drops the answers to SCAN on cv2",
             UfwFix("", {"10.66.2.0/24"})},
        Case{"a port range allowed", "ufw-range.txt", 2, State::Accepts,
             "ufw lets the answers to SCAN and GET in on cv1, cv2", ""},
        Case{"one interface allowed", "ufw-interface.txt", 2, State::Drops,
             "ufw: the default policy (deny incoming) drops the answers to SCAN on cv1",
             UfwFix("", {"10.66.1.0/24"})},
        Case{"the corvane profile allowed", "ufw-app.txt", 2, State::Accepts,
             "ufw lets the answers to SCAN and GET in on cv1, cv2", ""},
        Case{"a deny under a default allow", "ufw-deny-under-allow.txt", 1, State::Drops,
             "ufw: rule \"6666/udp DENY IN Anywhere\" drops the answers to SCAN on cv1",
             UfwFix("insert 1 ", {"10.66.1.0/24"})},
        Case{
            "one host allowed cannot be judged", "ufw-host.txt", 1, State::CannotTell,
            "cannot tell: ufw rule \"6666/udp ALLOW IN 10.66.1.20\" decides on the answers to SCAN on cv1 by "
            "what is not judged here",
            ""}),
    testing::CaseName());

TEST(UfwTest, InactiveOrUnreadable) {
    EXPECT_EQ(JudgeUfwStatus(QStringLiteral("Status: inactive\n"), Networks(1)).state, State::Accepts);
    // ufw in another language is not guessed at.
    const FirewallVerdict german = JudgeUfwStatus(
        QStringLiteral("Status: active\nVoreinstellung: deny (eingehend), allow (abgehend)\n"), Networks(1));
    EXPECT_EQ(german.state, State::CannotTell);
    EXPECT_EQ(german.why.toStdString(), "cannot tell: ufw's status could not be read");
}

const QMap<QString, QString> Services = {{QStringLiteral("ssh"), QStringLiteral("22/tcp")},
                                         {QStringLiteral("dhcpv6-client"), QStringLiteral("546/udp")},
                                         {QStringLiteral("corvane"), QStringLiteral("6666/udp")}};

class FirewalldTest : public ::testing::TestWithParam<Case> {};

TEST_P(FirewalldTest, JudgesTheZoneOfEachAnswer) {
    Expect(JudgeFirewalldZones(QString::fromUtf8(Fixture(GetParam().fixture)), QStringLiteral("public"),
                               Networks(GetParam().networks), Services),
           GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Zones, FirewalldTest,
    ::testing::Values(Case{"the public zone", "firewalld-public.txt", 2, State::Drops,
                           "firewalld: zone public, which allows neither UDP 6666 nor the service corvane, "
                           "drops the answers to "
                           "SCAN on cv1, cv2",
                           "sudo firewall-cmd --permanent --zone=public --add-service=corvane && sudo "
                           "firewall-cmd --reload"},
                      Case{"the corvane service added", "firewalld-corvane.txt", 2, State::Accepts,
                           "firewalld lets the answers to SCAN and GET in on cv1, cv2", ""},
                      Case{"a port range, and a trusted source", "firewalld-sources.txt", 2, State::Accepts,
                           "firewalld lets the answers to SCAN and GET in on cv1, cv2", ""}),
    testing::CaseName());

TEST(PortsTest, PortsListsAndRanges) {
    EXPECT_TRUE(PortsTakeUdp(QStringLiteral("22/tcp 6666/udp"), 6666));
    EXPECT_TRUE(PortsTakeUdp(QStringLiteral("6000:7000/udp"), 6666));
    EXPECT_TRUE(PortsTakeUdp(QStringLiteral("6000-7000/udp"), 6666));
    EXPECT_TRUE(PortsTakeUdp(QStringLiteral("53,6666/udp"), 6666));
    EXPECT_TRUE(PortsTakeUdp(QStringLiteral("6666"), 6666));
    EXPECT_FALSE(PortsTakeUdp(QStringLiteral("6666/tcp 6667/udp"), 6666));
    EXPECT_FALSE(PortsTakeUdp(QStringLiteral("corvane"), 6666));
}

TEST(IptablesTest, OnlyNoRulesAtAllIsJudged) {
    EXPECT_EQ(JudgeIptablesSave(QStringLiteral("*filter\n:INPUT ACCEPT [0:0]\nCOMMIT\n")).state,
              State::Accepts);
    EXPECT_EQ(JudgeIptablesSave(QStringLiteral("*filter\n:INPUT DROP [0:0]\nCOMMIT\n")).state,
              State::CannotTell);
    EXPECT_EQ(JudgeIptablesSave(QStringLiteral("*filter\n:INPUT ACCEPT [0:0]\n-A INPUT -j DROP\nCOMMIT\n"))
                  .why.toStdString(),
              "cannot tell: legacy iptables rules are not judged here: -A INPUT -j DROP");
}

}  // namespace
}  // namespace corvane::cli
