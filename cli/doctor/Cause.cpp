#include "cli/doctor/Cause.h"

namespace corvane::cli::doctor {
namespace {

// The decision table: its first row whose condition holds names the cause.
struct Row {
    Cause cause;
    bool (*holds)(const Findings&);
};

constexpr Row Rows[] = {
    {Cause::NoInterface, [](const Findings& f) { return !f.interfaceUp; }},
    {Cause::PortHeldByKnownProcess, [](const Findings& f) { return f.portHeld && f.portHolderNamed; }},
    {Cause::PortHeld, [](const Findings& f) { return f.portHeld; }},
    {Cause::FirewallDropsRequests, [](const Findings& f) { return f.firewallDropsRequests; }},
    {Cause::SearchCannotGoOut, [](const Findings& f) { return f.searchFailed; }},
    {Cause::FirewallDropsAnswers, [](const Findings& f) { return f.firewallDropsScan; }},
    {Cause::RoutingDropsAnswers, [](const Findings& f) { return f.routingDropsAnswers; }},
    {Cause::FirewallDropsGetAnswers, [](const Findings& f) { return f.firewallDropsGet; }},
    // No "All is well" while a device that answered cannot be reached.
    {Cause::RoutingMisdirectsGet, [](const Findings& f) { return f.routingMisdirectsGet; }},
    // Nor while a target the user named is silent.
    {Cause::TargetUnanswered, [](const Findings& f) { return f.silentTargets > 0; }},
    {Cause::AllIsWell, [](const Findings& f) { return f.devices > 0; }},
    {Cause::AnotherSearch, [](const Findings& f) { return f.refusedAsOtherSearch > 0; }},
    // Every refused datagram was a request: nothing but other finders spoke.
    {Cause::OnlyOtherFindersRequests,
     [](const Findings& f) { return f.requests > 0 && f.requests == f.refusedOther; }},
    {Cause::PortUsedByOther, [](const Findings& f) { return f.refusedOther > 0; }},
    {Cause::RememberedDeviceSilent, [](const Findings& f) { return f.rememberedSilent; }},
    {Cause::FirewallUntried, [](const Findings& f) { return f.firewallUntried; }},
};

}  // namespace

Cause MostLikelyCause(const Findings& findings) {
    for (const Row& row : Rows) {
        if (row.holds(findings)) {
            return row.cause;
        }
    }
    return Cause::NoAnswer;
}

}  // namespace corvane::cli::doctor
