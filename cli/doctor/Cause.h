#pragma once

#include <cstddef>

namespace corvane::cli::doctor {

// What doctor found, as far as the choice of the most likely cause needs it.
struct Findings {
    bool interfaceUp = true;               // some IPv4 interface is up
    bool portHeld = false;                 // another socket holds UDP 6666
    bool portHolderNamed = false;          // and the processes behind it are known
    bool searchFailed = false;             // the search could not go out of an interface
    bool firewallDropsRequests = false;    // the requests are dropped on their way out
    bool firewallDropsScan = false;        // the answers to SCAN are dropped somewhere
    bool firewallDropsGet = false;         // the answers to GET are
    bool firewallUntried = false;          // the rules could not be tried
    bool routingDropsAnswers = false;      // reverse-path filtering drops some device's answers
    bool routingMisdirectsGet = false;     // some device's requests leave by another way than it answered
    bool rememberedSilent = false;         // a remembered device of a searched network is silent
    std::size_t devices = 0;               // that answered, the targets' included
    std::size_t silentTargets = 0;         // targets of --to that nothing answered within
    std::size_t refusedAsOtherSearch = 0;  // echoes of an older search or of another finder's
    std::size_t refusedOther = 0;          // every other refused datagram
    std::size_t requests = 0;              // of the first refused datagrams kept, another finder's requests
};

enum class Cause {
    NoInterface,
    PortHeldByKnownProcess,  // the answers go to it
    PortHeld,
    FirewallDropsRequests,  // which is why a search cannot go out
    SearchCannotGoOut,
    FirewallDropsAnswers,
    RoutingDropsAnswers,
    FirewallDropsGetAnswers,
    RoutingMisdirectsGet,
    TargetUnanswered,  // a target of --to, however many devices answered elsewhere
    AllIsWell,
    AnotherSearch,
    OnlyOtherFindersRequests,
    PortUsedByOther,
    RememberedDeviceSilent,
    FirewallUntried,
    NoAnswer,
};

// The most likely cause: what keeps every device away before what keeps some, what the searches saw
// before what the rules suggest.
Cause MostLikelyCause(const Findings& findings);

}  // namespace corvane::cli::doctor
