#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <set>

#include "net/HostAddress.h"

namespace corvane::net {

// Where a search's SCAN goes and when, the broadcasts and the targets' addresses alike, in the order they
// were planned: a batch at a time, one pause apart, so a small router keeps up. No send waits: one the
// kernel cannot take now stays first in the plan and goes after a short rest. An address of the own
// subnet that nobody holds keeps its datagram in the kernel, charged to the socket, until ARP gives up
// (3 s): such addresses are bounded in flight, so a larger range goes in waves and the send buffer and
// the neighbour table never fill.
class DestinationPlan {
  public:
    using Milliseconds = std::chrono::milliseconds;

    struct Destination {
        bool broadcast = false;
        std::size_t way = 0;  // a broadcast: which of the search's ways out
        Ipv4 address;         // a unicast: where to
        bool onLink = false;  // a unicast that waits for an ARP answer of its own
        bool firstPass = true;
    };
    enum class Outcome { Sent, Busy, Failed };
    // Sends one destination. On its last try, a destination the kernel still cannot take is a failure:
    // the send reports it and returns Failed.
    using Send = std::function<Outcome(const Destination&, bool lastTry)>;

    struct Pace {
        std::size_t batch = 8;
        Milliseconds pause{4};
        // The most datagrams to addresses of the own subnet in flight at once, and how long each counts.
        std::size_t onLinkInFlight = 256;
        Milliseconds arpHold{3200};
        // The rest after the kernel could not take a datagram, and how long it may keep refusing one: ARP
        // frees what it holds within arpHold.
        Milliseconds busyRest{20};
        Milliseconds busyGiveUp{5000};
    };

    DestinationPlan();
    explicit DestinationPlan(Pace pace) : pace_(pace) {}

    void SetPace(const Pace& pace) { pace_ = pace; }
    const Pace& ThePace() const { return pace_; }

    // A new search: nothing planned, nothing in flight; the first pass is what is added until the next
    // copy.
    void Clear(Milliseconds now);
    // Plans a destination; an address already waiting is not planned twice. Broadcasts do not count
    // towards a batch: a batch bounds what a router must forward.
    void Add(const Destination& destination);
    // The copies waiting are dropped; what is left of the first pass stays.
    void DropCopies();
    // An answer from address: its datagram has left the kernel.
    void Answered(Ipv4 address);

    // Sends what is due by now through send; returns when the next batch is due, none when nothing waits.
    std::optional<Milliseconds> SendDue(Milliseconds now, const Send& send);

    bool Empty() const { return pending_.empty(); }
    std::size_t FirstPassLeft() const { return firstPassLeft_; }
    // Of the first pass so far: how many destinations were sent, how many failed.
    std::size_t FirstPassSent() const { return firstPassSent_; }
    std::size_t FirstPassFailed() const { return firstPassFailed_; }

  private:
    struct InFlight {
        Milliseconds since;
        Ipv4 address;
    };
    void Expire(Milliseconds now);

    Pace pace_;
    std::deque<Destination> pending_;
    std::multiset<Ipv4> waiting_;  // the unicast addresses in pending_
    std::deque<InFlight> inFlight_;
    Milliseconds nextBatch_{0};
    std::optional<Milliseconds> busySince_;  // of the destination first in the plan
    std::size_t firstPassLeft_ = 0;
    std::size_t firstPassSent_ = 0;
    std::size_t firstPassFailed_ = 0;
};

}  // namespace corvane::net
