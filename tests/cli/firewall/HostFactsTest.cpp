// What doctor's private copy takes from the host beside its rules: whom it judges for and whose its
// sockets are, the rules on a cgroup or on an answer's size, the MACs of the devices heard, the links it
// cannot mirror, and a tool's failure in one message.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/CaseName.h"
#include "cli/firewall/AnswerSize.h"
#include "cli/firewall/Asker.h"
#include "cli/firewall/Cgroups.h"
#include "cli/firewall/Check.h"
#include "cli/firewall/HostLink.h"
#include "cli/firewall/HostRules.h"
#include "cli/firewall/SocketOwner.h"
#include "cli/firewall/Tools.h"
#include "net/Descriptor.h"

namespace corvane::cli::firewall {
namespace {

struct AskerCase {
    const char* what;
    uid_t euid;
    const char* sudoUid;
    const char* sudoGid;
    const char* pkexecUid;
    uid_t uid;
    gid_t gid;
    const char* through;
    const char* ignored;
};

std::vector<AskerCase> AskerCases() {
    return {
        {"root by itself is judged as root", 0, nullptr, nullptr, nullptr, 0, 0, "", ""},
        {"sudo gives its caller's uid and gid", 0, "65534", "65533", nullptr, 65534, 65533, "sudo", ""},
        {"pkexec gives the uid, the gid comes from the account", 0, nullptr, nullptr, "65534", 65534, 65534,
         "pkexec", ""},
        {"sudo before pkexec when both are set", 0, "65534", "65534", "1234", 65534, 65534, "sudo", ""},
        {"a uid that is not a number is told and not used", 0, "nobody", nullptr, nullptr, 0, 0, "",
         "SUDO_UID"},
        {"a uid past the kernel's range is not used", 0, "4294967295", nullptr, nullptr, 0, 0, "",
         "SUDO_UID"},
        {"an empty variable is no caller", 0, "", nullptr, nullptr, 0, 0, "", ""},
        {"a user's own doctor is theirs, whatever the variables say", 1000, "0", "0", nullptr, 1000, 1000, "",
         ""},
    };
}

class Askers : public ::testing::TestWithParam<AskerCase> {};

TEST_P(Askers, JudgedForTheUserWhoAsked) {
    const AskerCase& wanted = GetParam();
    const Asker asker = AskerOf(wanted.euid, wanted.euid, wanted.sudoUid, wanted.sudoGid, wanted.pkexecUid);
    EXPECT_EQ(asker.uid, wanted.uid);
    EXPECT_EQ(asker.gid, wanted.gid);
    EXPECT_EQ(asker.through, QLatin1String(wanted.through));
    EXPECT_EQ(asker.ignored, QLatin1String(wanted.ignored));
    EXPECT_TRUE(asker.Text().contains(QStringLiteral("uid %1").arg(wanted.uid)))
        << asker.Text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Firewall, Askers, ::testing::ValuesIn(AskerCases()), corvane::testing::CaseName{});

// The owner a socket's inode has is what rules on the owner see.
std::pair<uid_t, gid_t> OwnerOfNewSocket() {
    const net::Descriptor fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    struct stat status {};
    if (fd.Get() < 0 || fstat(fd.Get(), &status) != 0) {
        ADD_FAILURE() << "no socket: " << std::strerror(errno);
        return {};
    }
    return {status.st_uid, status.st_gid};
}

TEST(OpeningAs, SocketsOpenedMeanwhileAreTheOwnersAndLaterOnesRootsAgain) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can open sockets as another user";
    }
    {
        const OpeningAs asNobody(SocketOwner{65534, 65533});
        ASSERT_TRUE(asNobody.Held());
        EXPECT_EQ(OwnerOfNewSocket(), (std::pair<uid_t, gid_t>{65534, 65533}));
    }
    EXPECT_EQ(OwnerOfNewSocket(), (std::pair<uid_t, gid_t>{0, 0}));
}

TEST(OpeningAs, AUserCannotOpenSocketsAsAnother) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may open them as anyone";
    }
    const OpeningAs asRoot(SocketOwner{0, 0});
    EXPECT_FALSE(asRoot.Held());
    EXPECT_EQ(OwnerOfNewSocket().first, geteuid());
}

struct CgroupCase {
    const char* what;
    const char* rules;
    const char* match;    // the first match on a cgroup, as written
    const char* unnamed;  // a cgroup v2 match named by number only
};

std::vector<CgroupCase> CgroupCases() {
    return {
        {"rules without a cgroup", "udp dport 6666 accept\n-A INPUT -p udp -j ACCEPT", "", ""},
        {"a cgroup v2 path in quotes", "udp sport 6666 socket cgroupv2 level 2 \"user.slice/u 1\" accept",
         "socket cgroupv2 level 2 \"user.slice/u 1\"", ""},
        {"a cgroup v2 named by its number only", "socket cgroupv2 level 1 44 accept",
         "socket cgroupv2 level 1 44", "socket cgroupv2 level 1 44"},
        {"a path of digits in quotes is named", "socket cgroupv2 level 1 \"44\" accept",
         "socket cgroupv2 level 1 \"44\"", ""},
        {"iptables' path", "-A OUTPUT -p udp -m cgroup --path user.slice -j DROP",
         "-m cgroup --path user.slice", ""},
        {"iptables' net_cls class", "-A OUTPUT -m cgroup --cgroup 0x100001 -j DROP",
         "-m cgroup --cgroup 0x100001", ""},
        {"nft's net_cls class", "meta cgroup 1048577 drop", "meta cgroup 1048577", ""},
    };
}

class Cgroups : public ::testing::TestWithParam<CgroupCase> {};

TEST_P(Cgroups, MatchesOnACgroupAreFoundAndThoseByNumberTold) {
    const CgroupCase& wanted = GetParam();
    EXPECT_EQ(CgroupMatch(QLatin1String(wanted.rules)), QLatin1String(wanted.match));
    EXPECT_EQ(UnnamedCgroup(QLatin1String(wanted.rules)), QLatin1String(wanted.unnamed));
}

INSTANTIATE_TEST_SUITE_P(Firewall, Cgroups, ::testing::ValuesIn(CgroupCases()), corvane::testing::CaseName{});

struct SizeCase {
    const char* what;
    const char* rules;
    const char* why;  // the start of the reason, empty when the copy can judge
};

std::vector<SizeCase> SizeCases() {
    return {
        {"rules on neither", "udp sport 6666 accept\n-A INPUT -p udp -j ACCEPT", ""},
        {"nft's length of a packet", "udp sport 6666 meta length > 200 drop",
         "a rule matches the length of a packet (meta length)"},
        {"a length with no protocol named", "ip length 100-65535 counter drop",
         "a rule matches the length of a packet (ip length)"},
        {"iptables' length match", "-A INPUT -p udp -m length --length 200:65535 -j DROP",
         "a rule matches the length of a packet (-m length)"},
        {"a length on TCP alone never sees an answer",
         "tcp dport 22 meta length > 1000 drop\n"
         "-A INPUT -p tcp -m length --length 1000:65535 -j DROP",
         ""},
        {"a length on TCP and UDP does", "meta l4proto { tcp, udp } meta length > 1000 drop",
         "a rule matches the length of a packet (meta length)"},
        {"nft's fragments", "ip frag-off & 0x1fff != 0 drop", "a rule matches fragments (ip frag-off)"},
        {"iptables' fragments", "-A INPUT -f -j DROP", "a rule matches fragments (-f)"},
        {"a word with f in it is no fragment", "-A INPUT -m comment --comment \"-fast\" -j ACCEPT", ""},
    };
}

class AnswerSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AnswerSizes, RulesOnLengthOrFragmentsCannotBeJudgedByShortAnswers) {
    const SizeCase& wanted = GetParam();
    const QString why = UnmirroredSize(QLatin1String(wanted.rules));
    if (*wanted.why == '\0') {
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    } else {
        EXPECT_TRUE(why.startsWith(QLatin1String(wanted.why))) << why.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Firewall, AnswerSizes, ::testing::ValuesIn(SizeCases()),
                         corvane::testing::CaseName{});

TEST(NeighbourTable, OnlyResolvedEntriesOfTheInterfaceGiveAMac) {
    const QString table = QStringLiteral(
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "10.66.1.20       0x1         0x2         02:AA:00:00:00:20     *        cv1\n"
        "10.66.1.40       0x1         0x0         00:00:00:00:00:00     *        cv1\n"
        "10.66.1.60       0x1         0x6         02:aa:00:00:00:60     *        cv1\n"
        "10.66.2.30       0x1         0x2         02:aa:00:00:00:30     *        cv2\n"
        "garbage\n");
    const std::map<net::Ipv4, QString> macs = NeighbourMacs(table, QStringLiteral("cv1"));
    EXPECT_EQ(macs,
              (std::map<net::Ipv4, QString>{{net::Ipv4(0x0a420114), QStringLiteral("02:aa:00:00:00:20")},
                                            {net::Ipv4(0x0a42013c), QStringLiteral("02:aa:00:00:00:60")}}));
}

struct LinkCase {
    const char* what;
    const char* rules;
    int type;
    const char* kind;
    const char* why;  // the start of the reason, empty when the copy can judge
};

std::vector<LinkCase> LinkCases() {
    return {
        {"rules on names and addresses only", "iifname \"cv1\" ip saddr 10.66.1.0/24 accept", 1, "", ""},
        {"a type rule on an Ethernet link", "iiftype ether accept", 1, "", ""},
        {"a type rule on a tunnel", "iiftype ether accept", 65534, "tun",
         "a rule matches the type of an interface (iiftype)"},
        {"a kind rule on a veth", "iifkind \"veth\" accept", 1, "veth", ""},
        {"a kind rule on a network card", "oifkind \"veth\" drop", 1, "",
         "a rule matches the kind of an interface (oifkind), which the private copy cannot give cv1 (a "
         "network "
         "card)"},
        {"a kind rule on a bridge", "iifkind \"bridge\" accept", 1, "bridge",
         "a rule matches the kind of an interface (iifkind), which the private copy cannot give cv1 (a "
         "bridge)"},
        {"a bridge's name", "meta ibrname \"br0\" accept", 1, "",
         "a rule matches the bridge of an interface (ibrname)"},
        {"iptables' physdev", "-A FORWARD -m physdev --physdev-in eth0 -j DROP", 1, "",
         "a rule matches the bridge of an interface (-m physdev)"},
    };
}

class UnmirroredLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(UnmirroredLinks, CannotTellWhatTheMirrorCannotBe) {
    const LinkCase& wanted = GetParam();
    HostLink link;
    link.type = wanted.type;
    link.kind = QLatin1String(wanted.kind);
    const QString why = UnmirroredLink(QLatin1String(wanted.rules), QStringLiteral("cv1"), link);
    if (*wanted.why == '\0') {
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    } else {
        EXPECT_TRUE(why.startsWith(QLatin1String(wanted.why))) << why.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Firewall, UnmirroredLinks, ::testing::ValuesIn(LinkCases()),
                         corvane::testing::CaseName{});

TEST(FirewalldDirectRules, TheIptablesRuleIsMatchedWithoutTheMatchesIptablesAdds) {
    const QStringList direct{QStringLiteral("ipv4 filter INPUT 0 -p tcp --dport 22 -j ACCEPT"),
                             QStringLiteral("ipv4 filter INPUT 3 -p udp --dport 6666 -j DROP"),
                             QStringLiteral("ipv6 filter INPUT 0 -p udp --dport 6666 -j DROP")};
    EXPECT_EQ(DirectRuleOf(direct, QStringLiteral("filter"),
                           QStringLiteral("-A INPUT -p udp -m udp --dport 6666 -j DROP")),
              3);
    EXPECT_EQ(DirectRuleOf(direct, QStringLiteral("filter"),
                           QStringLiteral("-A INPUT -p udp -m udp --dport 6667 -j DROP")),
              std::nullopt);
    EXPECT_EQ(DirectRuleOf(direct, QStringLiteral("nat"),
                           QStringLiteral("-A INPUT -p udp -m udp --dport 6666 -j DROP")),
              std::nullopt);
    EXPECT_EQ(DirectRuleOf(direct, QStringLiteral("filter"),
                           QStringLiteral("-A FORWARD -p udp -m udp --dport 6666 -j DROP")),
              std::nullopt);
    EXPECT_EQ(DirectRuleOf({}, QStringLiteral("filter"), QStringLiteral("-A INPUT -j DROP")), std::nullopt);
}

TEST(ToolMessages, IpsBatchLineIsNoPartOfTheMessage) {
    EXPECT_EQ(ToolMessage(QStringLiteral("RTNETLINK answers: File exists\nCommand failed -:7\n")),
              QStringLiteral("RTNETLINK answers: File exists"));
    EXPECT_EQ(ToolMessage(QStringLiteral("Error: one\n  Error: one\nError:  two\n")),
              QStringLiteral("Error: one; Error: two"));
    EXPECT_EQ(ToolMessage(QString()), QString());
}

}  // namespace
}  // namespace corvane::cli::firewall
