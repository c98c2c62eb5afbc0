// doctor's choice of the most likely cause: which finding wins where several hold at once.
#include <gtest/gtest.h>

#include <vector>

#include "cli/CaseName.h"
#include "cli/doctor/Cause.h"

namespace corvane::cli::doctor {
namespace {

struct CauseCase {
    const char* what;
    Findings findings;
    Cause cause;
};

std::vector<CauseCase> CauseCases() {
    std::vector<CauseCase> cases;
    const auto add = [&](const char* what, auto change, Cause cause) {
        Findings findings;  // a healthy host where nothing answered, to which each case adds
        change(findings);
        cases.push_back({what, findings, cause});
    };
    add(
        "a silent target over devices that answered elsewhere",
        [](Findings& f) {
            f.devices = 3;
            f.silentTargets = 1;
        },
        Cause::TargetUnanswered);
    add(
        "a firewall dropping answers over a silent target",
        [](Findings& f) {
            f.silentTargets = 1;
            f.firewallDropsScan = true;
        },
        Cause::FirewallDropsAnswers);
    add(
        "nothing at all", [](Findings&) {}, Cause::NoAnswer);
    add(
        "no interface over a held port and answers",
        [](Findings& f) {
            f.interfaceUp = false;
            f.portHeld = f.portHolderNamed = true;
            f.devices = 2;
        },
        Cause::NoInterface);
    add(
        "a named holder of the port over a failed search",
        [](Findings& f) {
            f.portHeld = f.portHolderNamed = true;
            f.searchFailed = true;
        },
        Cause::PortHeldByKnownProcess);
    add(
        "a holder that cannot be named",
        [](Findings& f) {
            f.portHeld = true;
            f.firewallDropsScan = true;
        },
        Cause::PortHeld);
    add(
        "a name without a holder is no held port", [](Findings& f) { f.portHolderNamed = true; },
        Cause::NoAnswer);
    add(
        "a failed search over the firewall",
        [](Findings& f) {
            f.searchFailed = true;
            f.firewallDropsScan = true;
        },
        Cause::SearchCannotGoOut);
    add(
        "requests dropped on their way out over the failed search they cause",
        [](Findings& f) {
            f.searchFailed = true;
            f.firewallDropsRequests = f.firewallDropsScan = f.firewallDropsGet = true;
        },
        Cause::FirewallDropsRequests);
    add(
        "a held port over requests dropped on their way out",
        [](Findings& f) {
            f.portHeld = true;
            f.firewallDropsRequests = true;
        },
        Cause::PortHeld);
    add(
        "answers to SCAN dropped although devices answered",
        [](Findings& f) {
            f.firewallDropsScan = f.firewallDropsGet = true;
            f.devices = 3;
        },
        Cause::FirewallDropsAnswers);
    add(
        "answers to GET dropped where a search finds devices",
        [](Findings& f) {
            f.firewallDropsGet = true;
            f.devices = 1;
        },
        Cause::FirewallDropsGetAnswers);
    add(
        "the firewall's drop of the answers over reverse-path filtering",
        [](Findings& f) {
            f.firewallDropsScan = f.routingDropsAnswers = true;
            f.devices = 2;
        },
        Cause::FirewallDropsAnswers);
    add(
        "reverse-path filtering over the firewall's drop of GET and a misrouted GET",
        [](Findings& f) {
            f.routingDropsAnswers = f.firewallDropsGet = f.routingMisdirectsGet = true;
            f.devices = 2;
        },
        Cause::RoutingDropsAnswers);
    add(
        "the firewall's drop of GET over a misrouted GET",
        [](Findings& f) {
            f.firewallDropsGet = f.routingMisdirectsGet = true;
            f.devices = 1;
        },
        Cause::FirewallDropsGetAnswers);
    add(
        "a misrouted GET is no all is well",
        [](Findings& f) {
            f.routingMisdirectsGet = true;
            f.devices = 5;
        },
        Cause::RoutingMisdirectsGet);
    add(
        "a silent remembered device beside devices that answered",
        [](Findings& f) {
            f.rememberedSilent = true;
            f.devices = 1;
        },
        Cause::AllIsWell);
    add(
        "a silent remembered device where nothing answered",
        [](Findings& f) {
            f.rememberedSilent = true;
            f.firewallUntried = true;
        },
        Cause::RememberedDeviceSilent);
    add(
        "other datagrams over a silent remembered device",
        [](Findings& f) {
            f.rememberedSilent = true;
            f.refusedOther = 1;
        },
        Cause::PortUsedByOther);
    add(
        "devices answered beside refused datagrams",
        [](Findings& f) {
            f.devices = 1;
            f.refusedAsOtherSearch = 4;
            f.refusedOther = 2;
            f.firewallUntried = true;
        },
        Cause::AllIsWell);
    add(
        "echoes of another search over other datagrams",
        [](Findings& f) {
            f.refusedAsOtherSearch = 1;
            f.refusedOther = 1;
            f.requests = 1;
        },
        Cause::AnotherSearch);
    add(
        "nothing but other finders' requests",
        [](Findings& f) {
            f.refusedOther = 3;
            f.requests = 3;
        },
        Cause::OnlyOtherFindersRequests);
    add(
        "requests among other datagrams",
        [](Findings& f) {
            f.refusedOther = 12;
            f.requests = 10;
        },
        Cause::PortUsedByOther);
    add(
        "other datagrams over an untried firewall",
        [](Findings& f) {
            f.refusedOther = 1;
            f.firewallUntried = true;
        },
        Cause::PortUsedByOther);
    add(
        "silence where the firewall could not be tried", [](Findings& f) { f.firewallUntried = true; },
        Cause::FirewallUntried);
    return cases;
}

class Causes : public ::testing::TestWithParam<CauseCase> {};

TEST_P(Causes, TheFirstFindingThatHoldsNamesTheCause) {
    EXPECT_EQ(MostLikelyCause(GetParam().findings), GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(Doctor, Causes, ::testing::ValuesIn(CauseCases()), corvane::testing::CaseName{});

}  // namespace
}  // namespace corvane::cli::doctor
