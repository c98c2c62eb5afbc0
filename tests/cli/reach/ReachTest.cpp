// doctor's reasoning beyond the firewall, as plain functions: how a device's GET and answers are routed,
// and what ip says of the host's routing.
#include <gtest/gtest.h>

#include "cli/CaseName.h"
#include "cli/reach/Check.h"
#include "cli/reach/Kernel.h"
#include "cli/reach/Reasoning.h"

namespace corvane::cli::reach {
namespace {

constexpr net::Ipv4 Address(int a, int b, int c, int d) {
    return net::Ipv4(static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
                     static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d));
}

const Interface Lan{"eth0", Address(192, 168, 1, 10), 24};
const Route Connected{"main", "unicast", Address(192, 168, 1, 0), 24, "eth0", {}, 0};
const Route ViaRouter{"main", "unicast", {}, 0, "eth0", Address(192, 168, 1, 1), 100};
const Route Docker{"main", "unicast", Address(192, 168, 1, 128), 25, "docker0", {}, 0};
const Route Tunnel{"51820", "unicast", {}, 0, "wg0", {}, 0};
const Rule FullTunnel{32765, "51820", "not from all fwmark 0xca6c lookup 51820"};

Lookup Out(const std::string& dev, net::Ipv4 gateway = {}, const std::string& table = "main",
           const std::string& type = "unicast") {
    return {true, type, dev, gateway, table};
}

struct GetCase {
    const char* what;
    net::Ipv4 address;
    Lookup get;
    std::vector<Route> routes;
    std::vector<Rule> rules;
    Cause cause;
    std::string route;
    std::vector<std::string> fix;
    std::string pageAndShares = {};  // where a browser and a file manager go, when not where the GET goes
};

class JudgeGetTest : public ::testing::TestWithParam<GetCase> {};

TEST_P(JudgeGetTest, NamesTheCauseTheRouteAndTheFix) {
    const GetCase& row = GetParam();
    RoutingFacts facts;
    facts.routes = row.routes;
    facts.rules = row.rules;
    const Judgement judgement = JudgeGet(Lan, row.address, row.get, facts);
    EXPECT_EQ(judgement.cause, row.cause);
    EXPECT_EQ(judgement.route, row.route);
    EXPECT_EQ(judgement.fix, row.fix);
    EXPECT_EQ(judgement.cause == Cause::Reachable, judgement.what.empty());
    // details asks it out of the link it answered on: only its page and shares follow the routing table.
    EXPECT_EQ(judgement.pageAndShares, row.pageAndShares);
    if (!row.pageAndShares.empty()) {
        EXPECT_EQ(judgement.what, "heard on eth0, where details asks it, but " + row.pageAndShares);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JudgeGetTest,
    ::testing::Values(
        GetCase{"a device of the subnet routed out of its interface is reached",
                Address(192, 168, 1, 20),
                Out("eth0"),
                {Connected, ViaRouter},
                {},
                Cause::Reachable,
                "",
                {}},
        GetCase{"an address of another network goes to the gateway",
                Address(192, 168, 5, 20),
                Out("eth0", Address(192, 168, 1, 1)),
                {Connected, ViaRouter},
                {},
                Cause::OutsideSubnet,
                "default via 192.168.1.1 dev eth0",
                {"ip route add 192.168.5.20 dev eth0"}},
        GetCase{"an address of another network with a route on the link is reached",
                Address(192, 168, 5, 20),
                Out("eth0"),
                {Connected, ViaRouter, {"main", "unicast", Address(192, 168, 5, 20), 32, "eth0", {}, 0}},
                {},
                Cause::Reachable,
                "",
                {}},
        GetCase{"a bridge over part of the LAN takes it",
                Address(192, 168, 1, 200),
                Out("docker0"),
                {Connected, ViaRouter, Docker},
                {},
                Cause::RoutedAway,
                "192.168.1.128/25 dev docker0",
                {"ip route add 192.168.1.200 dev eth0"},
                "its management page and shares go out of docker0 by 192.168.1.128/25 dev docker0"},
        GetCase{"a VPN's rule takes it, and main leads there once the LAN is exempt",
                Address(192, 168, 1, 20),
                Out("wg0", {}, "51820"),
                {Connected, ViaRouter, Tunnel},
                {FullTunnel},
                Cause::RoutedAway,
                "rule 32765 (not from all fwmark 0xca6c lookup 51820), then default dev wg0 table 51820",
                {"ip rule add to 192.168.1.0/24 lookup main priority 32764"},
                "its management page and shares go out of wg0 by rule 32765 (not from all fwmark 0xca6c "
                "lookup 51820), then default dev wg0 table 51820"},
        GetCase{
            "a VPN's rule takes an address of another network: the rule and a host route",
            Address(192, 168, 5, 20),
            Out("wg0", {}, "51820"),
            {Connected, ViaRouter, Tunnel},
            {FullTunnel},
            Cause::RoutedAway,
            "rule 32765 (not from all fwmark 0xca6c lookup 51820), then default dev wg0 table 51820",
            {"ip rule add to 192.168.5.20 lookup main priority 32764", "ip route add 192.168.5.20 dev eth0"},
            "its management page and shares go out of wg0 by rule 32765 (not from all fwmark 0xca6c lookup "
            "51820), then default dev wg0 table 51820"},
        GetCase{"a VPN's rule and a bridge in main: the rule alone would not do",
                Address(192, 168, 1, 200),
                Out("wg0", {}, "51820"),
                {Connected, ViaRouter, Docker, Tunnel},
                {FullTunnel},
                Cause::RoutedAway,
                "rule 32765 (not from all fwmark 0xca6c lookup 51820), then default dev wg0 table 51820",
                {"ip rule add to 192.168.1.0/24 lookup main priority 32764",
                 "ip route add 192.168.1.200 dev eth0"},
                "its management page and shares go out of wg0 by rule 32765 (not from all fwmark 0xca6c "
                "lookup 51820), then default dev wg0 table 51820"},
        GetCase{"a blackhole over part of the LAN",
                Address(192, 168, 1, 20),
                Out("", {}, "main", "blackhole"),
                {Connected, {"main", "blackhole", Address(192, 168, 1, 0), 27, "", {}, 0}},
                {},
                Cause::NoRoute,
                "blackhole 192.168.1.0/27",
                {"ip route add 192.168.1.20 dev eth0"},
                "no route leads to its management page and shares (blackhole 192.168.1.0/27)"},
        GetCase{"no route at all",
                Address(192, 168, 1, 20),
                Lookup{},
                {},
                {},
                Cause::NoRoute,
                "",
                {"ip route add 192.168.1.20 dev eth0"},
                "the kernel has no route to its management page and shares"}),
    testing::CaseName{});

struct AnswerCase {
    const char* what;
    bool accepted;
    Lookup reverse;
    int all, lan;
    Cause cause;
    std::string route;
};

class JudgeAnswersTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(JudgeAnswersTest, StrictFilteringIsToldWithTheRouteBack) {
    const AnswerCase& row = GetParam();
    RoutingFacts facts;
    facts.routes = {Connected, ViaRouter, Docker};
    facts.rpFilterAll = row.all;
    facts.rpFilter = {{"eth0", row.lan}, {"docker0", 0}};
    const Judgement judgement =
        JudgeAnswers(Lan, Address(192, 168, 1, 200), row.accepted, row.reverse, facts);
    EXPECT_EQ(judgement.cause, row.cause);
    EXPECT_EQ(judgement.route, row.route);
    if (row.cause == Cause::ReversePath) {
        EXPECT_NE(judgement.what.find("rp_filter is 1 (strict)"), std::string::npos) << judgement.what;
        EXPECT_EQ(judgement.fix, std::vector<std::string>{"ip route add 192.168.1.200 dev eth0"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JudgeAnswersTest,
    ::testing::Values(
        AnswerCase{"answers the kernel takes", true, Out("docker0"), 1, 1, Cause::Reachable, ""},
        AnswerCase{"strict on the interface, the route back out of the bridge", false, Out("docker0"), 0, 1,
                   Cause::ReversePath, "192.168.1.128/25 dev docker0"},
        AnswerCase{"strict for all, whatever the interface says", false, Out("docker0"), 1, 0,
                   Cause::ReversePath, "192.168.1.128/25 dev docker0"},
        AnswerCase{"loose, and still refused: no route back", false, Lookup{}, 2, 2, Cause::NoRoute, ""}),
    testing::CaseName{});

TEST(RoutingFacts, TheKernelTakesTheHigherOfAllAndTheInterface) {
    RoutingFacts facts;
    facts.rpFilterAll = 2;
    facts.rpFilter = {{"eth0", 1}, {"wlan0", 0}};
    EXPECT_EQ(facts.RpFilterOf("eth0"), 2);
    EXPECT_EQ(facts.RpFilterOf("wlan0"), 2);
    facts.rpFilterAll = 0;
    EXPECT_EQ(facts.RpFilterOf("eth0"), 1);
    EXPECT_EQ(facts.RpFilterOf("unknown"), 0);
}

TEST(MatchingRoute, LongestPrefixThenLowestMetricOutOfTheInterfaceAsked) {
    RoutingFacts facts;
    facts.routes = {Connected,
                    ViaRouter,
                    Docker,
                    {"main", "unicast", Address(192, 168, 1, 128), 25, "docker0", {}, 5},
                    {"main", "unicast", {}, 0, "eth0", Address(192, 168, 1, 2), 50}};
    const Route* bridge = MatchingRoute(facts, "main", Address(192, 168, 1, 200), "docker0");
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->metric, 0);
    const Route* lan = MatchingRoute(facts, "main", Address(192, 168, 1, 200), "eth0");
    ASSERT_NE(lan, nullptr);
    EXPECT_EQ(lan->prefix, 24);
    const Route* away = MatchingRoute(facts, "main", Address(8, 8, 8, 8), "eth0");
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(away->gateway, Address(192, 168, 1, 2));  // metric 50 before 100
    EXPECT_EQ(MatchingRoute(facts, "51820", Address(8, 8, 8, 8), {}), nullptr);
}

TEST(PartsRoutedAway, OnlyMoreSpecificRoutesOfTheSubnetOutOfAnotherInterface) {
    RoutingFacts facts;
    facts.routes = {Connected,
                    ViaRouter,
                    Docker,
                    {"main", "unicast", Address(192, 168, 1, 64), 26, "eth0", {}, 0},   // the same interface
                    {"main", "unicast", Address(192, 168, 0, 0), 16, "wg0", {}, 0},     // wider
                    {"main", "unicast", Address(10, 0, 0, 0), 8, "wg0", {}, 0},         // elsewhere
                    {"main", "blackhole", Address(192, 168, 1, 32), 27, "", {}, 0},     // not a way out
                    {"7", "unicast", Address(192, 168, 1, 16), 28, "tun0", {}, 0},      // another table
                    {"main", "unicast", Address(192, 168, 1, 10), 32, "tun0", {}, 0}};  // its own address
    EXPECT_EQ(PartsRoutedAway(Lan, facts),
              (std::vector<net::Ipv4>{Address(192, 168, 1, 129), Address(192, 168, 1, 17)}));
}

TEST(HeardOn, TheNeighbourEntryThenTheSubnetThenTheRoute) {
    const std::vector<Interface> searched{Lan, {"wlan0", Address(10, 0, 0, 5), 24}};
    const std::vector<std::pair<net::Ipv4, std::string>> neighbours{{Address(192, 168, 5, 20), "eth0"},
                                                                    {Address(10, 0, 0, 9), "docker0"}};
    EXPECT_EQ(HeardOn(Address(192, 168, 5, 20), neighbours, searched, "wlan0"), "eth0");
    EXPECT_EQ(HeardOn(Address(10, 0, 0, 9), neighbours, searched, "docker0"),
              "wlan0");  // docker0 not searched
    EXPECT_EQ(HeardOn(Address(172, 16, 0, 1), neighbours, searched, "wlan0"), "wlan0");
    // Heard on both: where its subnet is, whichever entry comes first.
    const std::vector<std::pair<net::Ipv4, std::string>> twice{{Address(10, 0, 0, 7), "eth0"},
                                                               {Address(10, 0, 0, 7), "wlan0"}};
    EXPECT_EQ(HeardOn(Address(10, 0, 0, 7), twice, searched, "eth0"), "wlan0");
}

// A probe that answers as its table says; an address it does not hold cannot be tried.
struct ProbeCase {
    const char* what;
    std::vector<std::optional<bool>> answers;  // each device's answer when asked
    bool each;
    std::vector<std::optional<bool>> asked;  // what AskEach gives
};

class AskEachTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(AskEachTest, AsksAsFarAsTheAnswersAndTheBoundsLet) {
    const ProbeCase& row = GetParam();
    std::vector<net::Ipv4> addresses;
    for (std::size_t k = 0; k < row.answers.size(); ++k) {
        addresses.push_back(Address(192, 168, 1, static_cast<int>(20 + k)));
    }
    std::vector<net::Ipv4> probed;
    const GetProbe probe = [&](net::Ipv4 address) {
        probed.push_back(address);
        return row.answers[address - Address(192, 168, 1, 20)];
    };
    EXPECT_EQ(AskEach(addresses, probe, row.each), row.asked);
    // Each device is asked once at most, in order.
    EXPECT_EQ(probed, std::vector<net::Ipv4>(addresses.begin(),
                                             addresses.begin() + static_cast<long>(probed.size())));
}

constexpr std::optional<bool> Yes = true, No = false, Untried = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Rows, AskEachTest,
    ::testing::Values(
        ProbeCase{"a route's first answer ends the asking", {No, Yes, Yes}, false, {No, Yes, Untried}},
        ProbeCase{"a route whose three first devices are silent is asked no further",
                  {No, No, No, Yes},
                  false,
                  {No, No, No, Untried}},
        ProbeCase{"each device asked, the silent ones among them", {Yes, No, Yes}, true, {Yes, No, Yes}},
        ProbeCase{"each device asked until the third silent one",
                  {No, Yes, No, No, Yes},
                  true,
                  {No, Yes, No, No, Untried}},
        ProbeCase{"a probe that cannot be tried ends it", {Yes, Untried, Yes}, true, {Yes, Untried, Untried}},
        ProbeCase{"sixteen devices asked at most", std::vector<std::optional<bool>>(18, Yes), true,
                  [] {
                      std::vector<std::optional<bool>> asked(18, Yes);
                      asked[16] = asked[17] = Untried;
                      return asked;
                  }()},
        ProbeCase{"no device, nothing asked", {}, true, {}}),
    testing::CaseName{});

TEST(AskEach, WithoutAProbeNothingIsAsked) {
    EXPECT_EQ(AskEach({Address(192, 168, 1, 20)}, {}, true), std::vector<std::optional<bool>>{Untried});
}

struct ElsewhereCase {
    const char* what;
    std::vector<std::optional<bool>> gets;
    std::string text;  // after "heard on eth0"
};

const std::string PageAndShares =
    "its management page and shares go out of docker0 by 192.168.1.128/25 dev docker0";

class HeardElsewhereTextTest : public ::testing::TestWithParam<ElsewhereCase> {};

TEST_P(HeardElsewhereTextTest, SaysWhatDetailsGotOnTheLinkAndWherePageAndSharesGo) {
    const ElsewhereCase& row = GetParam();
    const std::vector<QString> subjects{QStringLiteral("Box (192.168.1.20)"),
                                        QStringLiteral("Quiet (192.168.1.21)"),
                                        QStringLiteral("Late (192.168.1.22)")};
    const std::vector<QString> named(subjects.begin(), subjects.begin() + static_cast<long>(row.gets.size()));
    EXPECT_EQ(HeardElsewhereText("eth0", PageAndShares, named, row.gets).toStdString(),
              "heard on eth0" + row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeardElsewhereTextTest,
    ::testing::Values(
        ElsewhereCase{
            "every device answers there", {Yes, Yes}, ", and its details answer there, but " + PageAndShares},
        ElsewhereCase{
            "no device answers there", {No}, ", but its details get no answer there, and " + PageAndShares},
        ElsewhereCase{
            "none could be asked", {Untried, Untried}, ", where details asks it, but " + PageAndShares},
        ElsewhereCase{"one answers and one is silent",
                      {Yes, No},
                      ", where details asks it, but " + PageAndShares +
                          "; a GET of its details there is answered by Box (192.168.1.20), not by Quiet "
                          "(192.168.1.21)"},
        ElsewhereCase{"some were not asked",
                      {No, Yes, Untried},
                      ", where details asks it, but " + PageAndShares +
                          "; a GET of its details there is answered by Quiet (192.168.1.21), not by Box "
                          "(192.168.1.20), not asked of Late (192.168.1.22)"},
        ElsewhereCase{
            "the ones asked answered, the others were not asked",
            {Yes, Untried},
            ", where details asks it, but " + PageAndShares +
                "; a GET of its details there is answered by Box (192.168.1.20), not asked of Quiet "
                "(192.168.1.21)"}),
    testing::CaseName{});

TEST(HeardElsewhereText, ANameIsShownAsATerminalMayShowIt) {
    const QString text = HeardElsewhereText(
        "eth0", "its management page and shares go out of wg0 by default dev wg0 table 51820",
        {QStringLiteral("Box (1.2.3.4)"), QStringLiteral("Evil\x1b[31m (1.2.3.5)")}, {Yes, No});
    EXPECT_TRUE(text.endsWith(QStringLiteral("not by Evil\\x1b[31m (1.2.3.5)"))) << text.toStdString();
}

TEST(WakeName, APlainUniqueNameElseTheMac) {
    EXPECT_EQ(WakeName({net::Ipv4(1), "eth0", "Storage-1", "00:11:22:33:44:55"}, true), "Storage-1");
    EXPECT_EQ(WakeName({net::Ipv4(1), "eth0", "Storage-1", "00:11:22:33:44:55"}, false), "00:11:22:33:44:55");
    EXPECT_EQ(WakeName({net::Ipv4(1), "eth0", "my nas; rm", "00:11:22:33:44:55"}, true), "00:11:22:33:44:55");
    EXPECT_EQ(WakeName({net::Ipv4(1), "eth0", "书房存储", "00:11:22:33:44:55"}, true), "00:11:22:33:44:55");
    EXPECT_EQ(WakeName({net::Ipv4(1), "eth0", "Storage-1", ""}, true), "");
}

TEST(SubjectsText, TheFirstOnesThenHowManyMoreAndNeverOneMoreAlone) {
    const QStringList six{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                          QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")};
    EXPECT_EQ(SubjectsText(six, 5), QStringLiteral("A, B, C, D, E, F"));  // "and 1 more" says no less
    EXPECT_EQ(SubjectsText(six + QStringList{QStringLiteral("G")}, 5),
              QStringLiteral("A, B, C, D, E and 2 more"));
    EXPECT_EQ(SubjectsText({QStringLiteral("Evil\x1b[31m")}, 5), QStringLiteral("Evil\\x1b[31m"));
    EXPECT_EQ(SubjectsText({}, 5), QString());
}

// ip's lists as a host with a default route, a VPN's table and rules shows them.
const QByteArray RoutesJson =
    R"([{"dst":"default","gateway":"192.168.1.1","dev":"eth0","metric":100,"protocol":"dhcp","flags":[]},)"
    R"({"type":"blackhole","dst":"10.9.0.0/16","flags":[]},)"
    R"({"dst":"192.168.1.0/24","dev":"eth0","protocol":"kernel","scope":"link","prefsrc":"192.168.1.10","flags":[]},)"
    R"({"dst":"default","dev":"wg0","table":"51820","scope":"link","flags":["onlink"]},)"
    R"({"type":"local","dst":"192.168.1.10","dev":"eth0","table":"local","protocol":"kernel","scope":"host","flags":[]},)"
    R"({"dst":"fe80::/64","dev":"eth0","protocol":"kernel","metric":256,"flags":[],"pref":"medium"}])";
const QByteArray RulesJson =
    R"([{"priority":0,"src":"all","table":"local"},)"
    R"({"priority":32764,"src":"all","table":"main","suppress_prefixlen":0},)"
    R"({"priority":32765,"not":null,"src":"all","fwmark":"0xca6c","table":"51820"},)"
    R"({"priority":200,"src":"10.66.1.1","iif":"cv1","dst":"10.0.0.0","dstlen":8,"table":"7"},)"
    R"({"priority":32766,"src":"all","table":"main"},{"priority":32767,"src":"all","table":"default"}])";

TEST(IpLists, RoutesAreReadAndRebuiltWithoutTheKernelsOwn) {
    const std::vector<Route> routes = ParseRoutes(RoutesJson);
    ASSERT_EQ(routes.size(), 5U);
    EXPECT_EQ(RouteText(routes[0]), "default via 192.168.1.1 dev eth0");
    EXPECT_EQ(routes[0].metric, 100);
    EXPECT_EQ(RouteText(routes[1]), "blackhole 10.9.0.0/16");
    EXPECT_EQ(RouteText(routes[3]), "default dev wg0 table 51820");
    EXPECT_EQ(routes[4].prefix, 32);
    EXPECT_EQ(
        RouteLines(RoutesJson),
        (QStringList{
            QStringLiteral("route append unicast default via 192.168.1.1 dev eth0 metric 100 proto dhcp"),
            QStringLiteral("route append blackhole 10.9.0.0/16"),
            QStringLiteral("route append unicast 192.168.1.0/24 dev eth0 scope link proto kernel src "
                           "192.168.1.10"),
            QStringLiteral("route append unicast default dev wg0 table 51820 scope link onlink")}));
}

TEST(IpLists, RulesAreReadAndRebuiltWithoutThoseEveryHostHas) {
    EXPECT_EQ(
        RuleLines(RulesJson),
        (QStringList{QStringLiteral("rule add priority 32764 from all lookup main suppress_prefixlength 0"),
                     QStringLiteral("rule add priority 32765 not from all fwmark 0xca6c lookup 51820"),
                     QStringLiteral("rule add priority 200 from 10.66.1.1 to 10.0.0.0/8 iif cv1 lookup 7")}));
    const std::vector<Rule> rules = ParseRules(RulesJson);
    ASSERT_EQ(rules.size(), 6U);
    EXPECT_EQ(rules[2].text, "not from all fwmark 0xca6c lookup 51820");
    EXPECT_EQ(rules[0].text, "from all lookup local");
    RoutingFacts facts;
    facts.rules = rules;
    ASSERT_NE(RuleInto(facts, "51820"), nullptr);
    EXPECT_EQ(RuleInto(facts, "51820")->priority, 32765);
    EXPECT_EQ(RuleInto(facts, "main"), nullptr);
}

TEST(IpLists, InterfacesGetTheirAddressesAndAPeerEach) {
    const QByteArray json =
        R"([{"ifname":"lo","addr_info":[{"family":"inet","local":"127.0.0.1","prefixlen":8}]},)"
        R"({"ifname":"eth0","addr_info":[{"family":"inet","local":"192.168.1.10","prefixlen":24},)"
        R"({"family":"inet6","local":"fe80::1","prefixlen":64}]},{"ifname":"docker0","addr_info":[]}])";
    EXPECT_EQ(InterfaceLines(json),
              (QStringList{QStringLiteral("link set lo up"),
                           QStringLiteral("link add eth0 type veth peer name cvreach0"),
                           QStringLiteral("link set cvreach0 up"), QStringLiteral("link set eth0 up"),
                           QStringLiteral("addr add 192.168.1.10/24 dev eth0"),
                           QStringLiteral("link add docker0 type veth peer name cvreach1"),
                           QStringLiteral("link set cvreach1 up"), QStringLiteral("link set docker0 up")}));
}

TEST(Questions, EachAnswerStandsBetweenTwoMarksAndARefusalLeavesNothing) {
    const std::vector<Question> questions{
        {Address(192, 168, 1, 20), {}, {}},
        {Address(192, 168, 1, 10), Address(192, 168, 1, 200), QStringLiteral("eth0")},
        {Address(192, 168, 5, 20), Address(192, 168, 1, 10), {}}};
    EXPECT_EQ(QuestionBatch(questions),
              QStringLiteral("route get 127.0.0.1\nroute get 192.168.1.20\nroute get 127.0.0.1\n"
                             "route get 192.168.1.10 from 192.168.1.200 iif eth0\nroute get 127.0.0.1\n"
                             "route get 192.168.5.20 from 192.168.1.10\nroute get 127.0.0.1\n"));
    const QString mark = QStringLiteral(R"([{"type":"local","dst":"127.0.0.1","dev":"lo","table":"local"}])"
                                        "\n");
    const QString output =
        mark +
        R"([{"dst":"192.168.1.20","dev":"eth0","prefsrc":"192.168.1.10","flags":[]}])"
        "\n" +
        mark + mark +
        R"([{"dst":"192.168.5.20","from":"192.168.1.10","gateway":"192.168.1.1","dev":"wg0","table":"51820"}])"
        "\n" +
        mark;
    const std::vector<Lookup> answers = ParseAnswers(output, questions.size());
    ASSERT_EQ(answers.size(), 3U);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].dev, "eth0");
    EXPECT_EQ(answers[0].table, "main");
    EXPECT_FALSE(answers[1].ok);  // strict filtering refused it
    EXPECT_EQ(answers[2].gateway, Address(192, 168, 1, 1));
    EXPECT_EQ(answers[2].table, "51820");
    EXPECT_FALSE(ParseAnswers(mark, 2)[1].ok);  // a batch cut short
}

TEST(Copy, TheScriptRebuildsTheHostThenRunsTheFixThenAsks) {
    HostRouting host;
    host.rebuild = {QStringLiteral("link set lo up"),
                    QStringLiteral("route append unicast default dev eth0")};
    host.rpFilter = {{QStringLiteral("all"), 0}, {QStringLiteral("eth0"), 1}};
    const QString script = CopyScript(host, {QStringLiteral("ip route add 192.168.1.200 dev eth0")},
                                      {{Address(192, 168, 1, 200), {}, {}}});
    const qsizetype built = script.indexOf(QLatin1String("route append unicast default dev eth0"));
    const qsizetype filtered =
        script.indexOf(QLatin1String("echo 1 >'/proc/sys/net/ipv4/conf/eth0/rp_filter'"));
    const qsizetype fixed = script.indexOf(QLatin1String("ip route add 192.168.1.200 dev eth0 >/dev/null"));
    const qsizetype asked = script.indexOf(QLatin1String("route get 192.168.1.200"));
    EXPECT_TRUE(built > 0 && filtered > built && fixed > filtered && asked > fixed) << script.toStdString();
}

}  // namespace
}  // namespace corvane::cli::reach
