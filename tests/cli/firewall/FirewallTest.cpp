// The pure parts of doctor's firewall check: what the tools list, the kernel's trace events, and the
// fixes they lead to.
#include <gtest/gtest.h>

#include <linux/netfilter.h>
#include <linux/netfilter/nf_tables.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>

#include <cstring>
#include <vector>

#include "cli/CaseName.h"
#include "cli/firewall/Check.h"
#include "cli/firewall/Fix.h"
#include "cli/firewall/Listing.h"
#include "cli/firewall/Trace.h"

namespace corvane::cli::firewall {
namespace {

TEST(NftListing, RulesAreReadWithTheirHandlesAndWithoutWhatTheyCounted) {
    const NftTable table = ParseNftTable(
        QStringLiteral("# Warning: table ip filter is managed by iptables-nft, do not touch!\n"
                       "table ip filter { # handle 4\n"
                       "\tset allowed { # handle 3\n\t\ttype ipv4_addr\n\t\telements = { 10.0.0.1 }\n\t}\n"
                       "\tchain INPUT { # handle 1\n"
                       "\t\ttype filter hook input priority filter; policy drop;\n"
                       "\t\tct state established counter packets 12 bytes 900 accept # handle 5\n"
                       "\t\tip saddr { 10.0.0.1,\n\t\t\t10.0.0.2 } drop # handle 9\n"
                       "\t}\n"
                       "\tchain empty { # handle 2\n\t}\n"
                       "}\n"));
    EXPECT_TRUE(table.iptablesNft);
    EXPECT_EQ(table.Key(), QStringLiteral("ip filter"));
    ASSERT_EQ(table.chains.size(), 2U);
    ASSERT_NE(table.Chain(QStringLiteral("INPUT")), nullptr);
    const NftChain& input = *table.Chain(QStringLiteral("INPUT"));
    ASSERT_EQ(input.rules.size(), 2U);
    EXPECT_EQ(input.rules[0].text, QStringLiteral("ct state established counter accept"));
    EXPECT_EQ(input.rules[1].handle, 9U);
    EXPECT_EQ(input.rules[1].text, QStringLiteral("ip saddr { 10.0.0.1, 10.0.0.2 } drop"));
    EXPECT_EQ(input.Position(9), 2);
    EXPECT_EQ(input.Position(3), std::nullopt);  // the set's handle
    EXPECT_TRUE(table.Chain(QStringLiteral("empty"))->rules.empty());
}

TEST(NftListing, ABraceInACommentIsNoPartOfTheLayout) {
    const NftTable table =
        ParseNftTable(QStringLiteral("table inet filter { # handle 7\n"
                                     "\tchain input { # handle 1\n"
                                     "\t\ttype filter hook input priority filter; policy drop;\n"
                                     "\t\tudp dport 6666 drop comment \"lan { wired\" # handle 4\n"
                                     "\t\ttcp dport 22 accept comment \"} # handle 99\" # handle 5\n"
                                     "\t}\n"
                                     "\tchain after { # handle 2\n\t\tcounter drop # handle 6\n\t}\n"
                                     "}\n"));
    ASSERT_EQ(table.chains.size(), 2U);
    const NftChain& input = *table.Chain(QStringLiteral("input"));
    ASSERT_EQ(input.rules.size(), 2U);
    EXPECT_EQ(input.rules[0].handle, 4U);
    EXPECT_EQ(input.rules[0].text, QStringLiteral("udp dport 6666 drop comment \"lan { wired\""));
    EXPECT_EQ(input.rules[1].handle, 5U);
    ASSERT_NE(table.Chain(QStringLiteral("after")), nullptr);
    EXPECT_EQ(table.Chain(QStringLiteral("after"))->Position(6), 1);
}

TEST(NftListing, IptablesNftsTablesAreToldByTheirShapeWhereNoWarningSaysSo) {
    const QString iptables = QStringLiteral(
        "table ip filter { # handle 1\n\tchain INPUT { # handle 1\n"
        "\t\ttype filter hook input priority filter; policy accept;\n"
        "\t\tudp dport 6666 counter packets 0 bytes 0 drop # handle 2\n\t}\n"
        "\tchain mine { # handle 3\n\t\tcounter packets 1 bytes 2 accept # handle 4\n\t}\n}\n");
    EXPECT_TRUE(LooksLikeIptablesNft(iptables));
    QString uncounted = iptables;
    uncounted.replace(QStringLiteral("udp dport 6666 counter packets 0 bytes 0 drop"),
                      QStringLiteral("udp dport 6666 drop"));
    EXPECT_FALSE(LooksLikeIptablesNft(uncounted));
    QString ownChain = iptables;
    ownChain.replace(QStringLiteral("chain INPUT"), QStringLiteral("chain input"));
    EXPECT_FALSE(LooksLikeIptablesNft(ownChain));
    QString inet = iptables;
    inet.replace(QStringLiteral("table ip filter"), QStringLiteral("table inet filter"));
    EXPECT_FALSE(LooksLikeIptablesNft(inet));
    QString otherName = iptables;
    otherName.replace(QStringLiteral("table ip filter"), QStringLiteral("table ip edge"));
    EXPECT_FALSE(LooksLikeIptablesNft(otherName));
}

TEST(IptablesSave, RulesAndPoliciesByTable) {
    const std::vector<SavedTable> tables = ParseIptablesSave(
        QStringLiteral("*raw\n:PREROUTING ACCEPT [0:0]\nCOMMIT\n*filter\n:INPUT DROP [3:120]\n:mine - [0:0]\n"
                       "[4:200] -A INPUT -j mine\n-A mine -p udp -m udp --dport 6666 -j DROP\nCOMMIT\n"));
    ASSERT_EQ(tables.size(), 2U);
    EXPECT_FALSE(HoldsRules({tables[0]}));
    EXPECT_TRUE(HoldsRules(tables));
    EXPECT_EQ(tables[1].RulesOf(QStringLiteral("INPUT")), QStringList{QStringLiteral("-A INPUT -j mine")});
    EXPECT_EQ(tables[1].RulesOf(QStringLiteral("mine")).size(), 1);
    // What -c counted, beside each policy and rule.
    EXPECT_EQ(tables[1].policyPackets, (std::vector<std::uint64_t>{3, 0}));
    EXPECT_EQ(tables[1].rulePackets, (std::vector<std::uint64_t>{4, 0}));
}

// Netlink messages as the kernel's trace group sends them.
class TraceMessages {
  public:
    void Event(std::uint32_t id, const char* chain, std::uint32_t type, std::optional<std::uint32_t> verdict,
               const std::vector<unsigned char>& network = {}, bool incoming = true) {
        std::vector<unsigned char> message(NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg)));
        nfgenmsg general{};
        general.nfgen_family = NFPROTO_INET;
        std::memcpy(message.data() + NLMSG_HDRLEN, &general, sizeof general);
        Add(message, NFTA_TRACE_ID, Be32(id));
        Add(message, NFTA_TRACE_TABLE, Text("filter"));
        Add(message, NFTA_TRACE_CHAIN, Text(chain));
        Add(message, NFTA_TRACE_TYPE, Be32(type));
        if (verdict) {
            std::vector<unsigned char> nested;
            Add(nested, NFTA_VERDICT_CODE, Be32(*verdict));
            Add(message, NFTA_TRACE_VERDICT | NLA_F_NESTED, nested);
        }
        if (type == NFT_TRACETYPE_POLICY) {
            Add(message, NFTA_TRACE_POLICY, Be32(NF_DROP));
        }
        if (!network.empty()) {
            Add(message, NFTA_TRACE_NETWORK_HEADER, network);
            Add(message, NFTA_TRACE_TRANSPORT_HEADER, {0x1a, 0x0a, 0x1a, 0x0a});  // 6666 to 6666
            if (incoming) {
                Add(message, NFTA_TRACE_IIF, Be32(2));
            }
        }
        nlmsghdr header{};
        header.nlmsg_len = static_cast<std::uint32_t>(message.size());
        header.nlmsg_type = (NFNL_SUBSYS_NFTABLES << 8) | NFT_MSG_TRACE;
        std::memcpy(message.data(), &header, sizeof header);
        bytes_.insert(bytes_.end(), message.begin(), message.end());
    }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

    // An IPv4 header of a UDP datagram from 10.66.1.20 to 10.66.1.1.
    static std::vector<unsigned char> Udp() {
        return {0x45, 0, 0, 28, 0, 0, 0, 0, 64, 17, 0, 0, 10, 66, 1, 20, 10, 66, 1, 1};
    }

  private:
    static std::vector<unsigned char> Be32(std::uint32_t value) {
        return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    }
    static std::vector<unsigned char> Text(const char* text) {
        return std::vector<unsigned char>(text, text + std::strlen(text) + 1);
    }
    static void Add(std::vector<unsigned char>& to, int type, const std::vector<unsigned char>& payload) {
        nlattr header{};
        header.nla_len = static_cast<std::uint16_t>(NLA_HDRLEN + payload.size());
        header.nla_type = static_cast<std::uint16_t>(type);
        const std::size_t at = to.size();
        to.resize(at + NLA_ALIGN(header.nla_len));
        std::memcpy(to.data() + at, &header, sizeof header);
        std::memcpy(to.data() + at + NLA_HDRLEN, payload.data(), payload.size());
    }
    std::vector<unsigned char> bytes_;
};

TEST(Trace, EachPassThroughABaseChainEndsWhereItWasDropped) {
    TraceMessages trace;
    trace.Event(7, "input", NFT_TRACETYPE_RULE, static_cast<std::uint32_t>(NFT_CONTINUE),
                TraceMessages::Udp());
    trace.Event(7, "input", NFT_TRACETYPE_RULE, NF_DROP);
    // The same id again, for a later packet that passed.
    trace.Event(7, "input", NFT_TRACETYPE_RULE, NF_ACCEPT, TraceMessages::Udp(), false);
    trace.Event(9, "input", NFT_TRACETYPE_POLICY, std::nullopt, TraceMessages::Udp());
    const std::vector<TraceEvent> events = ParseTraceMessages(trace.Bytes().data(), trace.Bytes().size());
    ASSERT_EQ(events.size(), 4U);
    EXPECT_EQ(events[0].chain, QStringLiteral("input"));
    EXPECT_EQ(FamilyName(events[0].family), QStringLiteral("inet"));
    const std::vector<TracedPass> passes = GroupPasses(events);
    ASSERT_EQ(passes.size(), 3U);
    EXPECT_EQ(passes[0].headers.source, net::Ipv4(0x0a420114));
    EXPECT_EQ(passes[0].headers.destinationPort, 6666);
    EXPECT_TRUE(passes[0].headers.incoming);
    ASSERT_NE(passes[0].Drop(), nullptr);
    EXPECT_EQ(passes[0].Drop()->type, TraceEvent::Type::Rule);
    EXPECT_FALSE(passes[1].headers.incoming);
    EXPECT_EQ(passes[1].Drop(), nullptr);
    ASSERT_NE(passes[2].Drop(), nullptr);
    EXPECT_EQ(passes[2].Drop()->type, TraceEvent::Type::Policy);
}

TEST(Trace, ATruncatedMessageIsLeftOut) {
    TraceMessages trace;
    trace.Event(1, "input", NFT_TRACETYPE_RULE, NF_DROP, TraceMessages::Udp());
    EXPECT_TRUE(ParseTraceMessages(trace.Bytes().data(), trace.Bytes().size() - 8).empty());
}

struct FixCase {
    const char* what;
    Place place;
    QStringList commands;
    QString keep;
    QString copy;  // the copy's tool and arguments, one text
};

Place At(Owner owner, const char* table, const char* chain) {
    Place place;
    place.owner = owner;
    place.family =
        owner == Owner::Nftables || owner == Owner::Firewalld ? QStringLiteral("inet") : QStringLiteral("ip");
    place.table = QString::fromLatin1(table);
    place.chain = QString::fromLatin1(chain);
    return place;
}

Place With(Place place, std::uint64_t host, std::uint64_t copy, int position, const char* rule) {
    place.hostHandle = host;
    place.copyHandle = copy;
    place.position = position;
    place.rule = QString::fromLatin1(rule);
    return place;
}

Place Through(Place place, const char* chain) {
    place.through = QString::fromLatin1(chain);
    return place;
}

std::vector<FixCase> FixCases() {
    Place policy = At(Owner::Nftables, "filter", "input");
    policy.policy = true;
    Place ufwRule = With(At(Owner::Ufw, "filter", "ufw-user-input"), 0, 0, 3, "-A ufw-user-input -j DROP");
    ufwRule.ufwNumber = 2;
    Place ufwBefore =
        With(At(Owner::Ufw, "filter", "ufw-before-input"), 0, 0, 7, "-A ufw-before-input -j DROP");
    ufwBefore.ufwFile = QStringLiteral("before.rules");
    Place zone = At(Owner::Firewalld, "firewalld", "filter_INPUT");
    zone.zone = QStringLiteral("home");
    const QString keepNft = QStringLiteral(
        "to keep it after a reboot, put \"ip saddr 10.66.1.0/24 udp dport 6666 accept\" in chain input of "
        "table inet "
        "filter in /etc/nftables.conf, just before \"udp dport 6666 drop\"");
    const QString persistent = QStringLiteral(
        "to keep it after a reboot: sudo netfilter-persistent save (from the package iptables-persistent)");
    return {
        {"an nftables rule: the allow goes at its handle on the host, at the copy's own in the copy",
         With(At(Owner::Nftables, "filter", "input"), 12, 3, 2, "udp dport 6666 drop"),
         {QStringLiteral("sudo nft insert rule inet filter input position 12 ip saddr 10.66.1.0/24 udp dport "
                         "6666 accept")},
         keepNft,
         QStringLiteral(
             "nft insert rule inet filter input position 3 ip saddr 10.66.1.0/24 udp dport 6666 accept")},
        {"an nftables policy: the allow goes after the chain's rules",
         policy,
         {QStringLiteral("sudo nft add rule inet filter input ip saddr 10.66.1.0/24 udp dport 6666 accept")},
         QStringLiteral(
             "to keep it after a reboot, put \"ip saddr 10.66.1.0/24 udp dport 6666 accept\" last in chain "
             "input of table inet filter in /etc/nftables.conf"),
         QStringLiteral("nft add rule inet filter input ip saddr 10.66.1.0/24 udp dport 6666 accept")},
        {"a policy met after a goto: the allow goes last in the chain the packet went to",
         Through(policy, "lan_in"),
         {QStringLiteral("sudo nft add rule inet filter lan_in ip saddr 10.66.1.0/24 udp dport 6666 accept")},
         QStringLiteral(
             "to keep it after a reboot, put \"ip saddr 10.66.1.0/24 udp dport 6666 accept\" last in chain "
             "lan_in of table inet filter in /etc/nftables.conf"),
         QStringLiteral("nft add rule inet filter lan_in ip saddr 10.66.1.0/24 udp dport 6666 accept")},
        {"an iptables-nft rule of another table than filter",
         With(At(Owner::IptablesNft, "raw", "PREROUTING"), 0, 0, 4, "-A PREROUTING -j DROP"),
         {QStringLiteral(
             "sudo iptables-nft -t raw -I PREROUTING 4 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT")},
         persistent,
         QStringLiteral("iptables-nft -t raw -I PREROUTING 4 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT")},
        {"a rule of ufw: its own allow, inserted before that rule",
         ufwRule,
         {QStringLiteral("sudo ufw insert 2 allow from 10.66.1.0/24 to any app corvane")},
         {},
         QStringLiteral("iptables-nft -I ufw-user-input 3 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT")},
        {"a rule of ufw's before.rules: kept in that file",
         ufwBefore,
         {QStringLiteral(
             "sudo iptables-nft -I ufw-before-input 7 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT")},
         QStringLiteral(
             "to keep it after a reboot, put \"-A ufw-before-input -s 10.66.1.0/24 -p udp --dport 6666 -j "
             "ACCEPT\" in /etc/ufw/before.rules, just before \"-A ufw-before-input -j DROP\""),
         QStringLiteral("iptables-nft -I ufw-before-input 7 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT")},
        {"a zone of firewalld: a rich rule for the subnet, runtime and permanent, with no reload",
         zone,
         {QStringLiteral(
             "sudo firewall-cmd --zone=home --add-rich-rule='rule family=\"ipv4\" source "
             "address=\"10.66.1.0/24\" port port=\"6666\" protocol=\"udp\" accept' && sudo firewall-cmd "
             "--permanent --zone=home --add-rich-rule='rule family=\"ipv4\" source address=\"10.66.1.0/24\" "
             "port port=\"6666\" protocol=\"udp\" accept'")},
         {},
         QStringLiteral(
             "nft add rule inet firewalld filter_IN_home_allow ip saddr 10.66.1.0/24 udp dport 6666 "
             "ct state { new, untracked } accept")},
    };
}

class Fixes : public ::testing::TestWithParam<FixCase> {};

TEST_P(Fixes, TheAllowGoesJustBeforeWhatDropped) {
    const FixCase& wanted = GetParam();
    const Fix fix = FixFor(wanted.place, QStringLiteral("10.66.1.0/24"));
    EXPECT_EQ(fix.commands, wanted.commands);
    EXPECT_EQ(fix.keep, wanted.keep);
    EXPECT_EQ(fix.copy.tool + QLatin1Char(' ') + fix.copy.arguments.join(QLatin1Char(' ')), wanted.copy);
    for (const QString& command : fix.commands) {
        for (const char* word : {"delete", "flush", "replace", "--reload", "reset"}) {
            EXPECT_FALSE(command.contains(QLatin1String(word))) << command.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Firewall, Fixes, ::testing::ValuesIn(FixCases()), corvane::testing::CaseName{});

TEST(UfwRules, ARuleOfChainUfwUserInputBelongsToItsTuple) {
    const QString rules = QStringLiteral(
        "*filter\n### RULES ###\n\n### tuple ### allow tcp 22 0.0.0.0/0 any 0.0.0.0/0 in\n"
        "-A ufw-user-input -p tcp --dport 22 -j ACCEPT\n\n### tuple ### allow any 6000:7000 0.0.0.0/0 any "
        "0.0.0.0/0 in\n"
        "-A ufw-user-input -p tcp -m multiport --dports 6000:7000 -j ACCEPT\n"
        "-A ufw-user-input -p udp -m multiport --dports 6000:7000 -j DROP\n### END RULES ###\nCOMMIT\n");
    EXPECT_EQ(UfwRuleOf(rules, 1).number, 1);
    EXPECT_EQ(UfwRuleOf(rules, 3).number, 2);
    EXPECT_EQ(UfwRuleOf(rules, 3).firstPosition, 2);
    EXPECT_EQ(UfwRuleOf(rules, 4).number, 0);
}

TEST(UnusedAddresses, TheHighestAddressThatNoDeviceNorTheInterfaceHolds) {
    EXPECT_EQ(UnusedAddress({QStringLiteral("cv1"), net::Ipv4(0x0a420101), 24, {}}), net::Ipv4(0x0a4201fe));
    EXPECT_EQ(UnusedAddress({QStringLiteral("cv1"), net::Ipv4(0x0a4201fe), 24, {net::Ipv4(0x0a4201fd)}}),
              net::Ipv4(0x0a4201fc));
    EXPECT_EQ(UnusedAddress({QStringLiteral("p2p"), net::Ipv4(0x0a420100), 31, {}}), net::Ipv4(0x0a420101));
    EXPECT_EQ(UnusedAddress({QStringLiteral("p2p"), net::Ipv4(0x0a420100), 31, {net::Ipv4(0x0a420101)}}),
              std::nullopt);
    EXPECT_EQ(UnusedAddress({QStringLiteral("host"), net::Ipv4(0x0a420101), 32, {}}), std::nullopt);
}

}  // namespace
}  // namespace corvane::cli::firewall
