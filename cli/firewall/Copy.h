#pragma once
// The private copy of the host's network: a namespace with each searched interface mirrored (its
// name, addresses, group, MTU and MAC) on a veth whose peer sits in a second namespace that plays the
// devices, each heard one from its own MAC. Both namespaces belong to holders that die with doctor.
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "cli/firewall/CopyError.h"
#include "cli/firewall/HostLink.h"
#include "cli/firewall/HostRules.h"
#include "cli/firewall/Listing.h"
#include "cli/firewall/NamespaceHolder.h"
#include "cli/firewall/SocketOwner.h"
#include "cli/firewall/Tools.h"
#include "cli/firewall/Trace.h"
#include "net/Descriptor.h"

namespace corvane::cli::firewall {

struct LocalAddress {
    net::Ipv4 address;
    int prefix = 24;
};

// A device address that the copy's answers come from, and the MAC they come from: the device's own
// where the host's neighbour table knows it, else the devices' side's.
struct ProbedDevice {
    net::Ipv4 address;
    QString mac;
};

// An interface as the copy mirrors it: once, with every IPv4 address it holds.
struct Mirror {
    QString name;
    std::vector<LocalAddress> addresses;
    HostLink link;
    std::vector<ProbedDevice> probed;
    // The address of the interface that a device's answer goes to: the one whose subnet holds it.
    net::Ipv4 LocalFor(net::Ipv4 device) const;
};

// The two kinds of answer: to the broadcast SCAN, which connection tracking sees as new, and to a GET
// sent to the device, which belongs to the connection that GET made.
enum class Answer { ToScan, ToGet };

// What became of one answer from one address.
struct ProbeOutcome {
    Answer answer = Answer::ToScan;
    std::size_t mirror = 0;
    net::Ipv4 address;
    bool delivered = false;
    bool requestDropped = false;     // the GET (or SCAN) itself could not go out
    std::optional<TraceEvent> drop;  // the rule or policy that ended it, when nftables did
    QStringList chains;              // the chains its last pass went through, in order
    QString wentTo;                  // the chain a goto sent it to last, before a policy dropped it
    std::vector<TraceEvent> ruled;   // the rules that acted on an answer that neither came nor was dropped
};

class PrivateCopy {
  public:
    // Builds the namespaces and the interfaces: the mirrors, and a veth for each name in others.
    PrivateCopy(std::vector<Mirror> mirrors, const QStringList& others, SocketOwner sender);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // Loads the host's rules and the copy's own trace chains; throws CopyError with the tool's message.
    void Load(const HostRules& rules);
    // A tool run inside the copy.
    ToolRun Run(const QString& tool, const QStringList& arguments, const QByteArray& input = {}) const;
    // The table as the copy holds it now.
    NftTable ListTable(const QString& family, const QString& name) const;

    // Sends the request out of each mirror, and the answer from every probed address; tells what got
    // through. Throws CopyError when the copy does not answer.
    std::vector<ProbeOutcome> Probe(Answer answer);
    // One answer alone, from address to the mirror; an answer to SCAN then comes with no broadcast
    // before it (it is a new connection all the same), so nothing else passes the rules meanwhile.
    ProbeOutcome ProbeAlone(Answer answer, std::size_t mirror, net::Ipv4 address);

    const std::vector<Mirror>& Mirrors() const { return mirrors_; }

  private:
    template <typename Make>
    int Inside(const NamespaceHolder& holder, Make make) const;
    void Build(const QStringList& others);
    void OpenSockets(SocketOwner sender);
    void TearDown();
    void ForgetConnections() const;
    void Pace(Answer answer);
    std::vector<TraceEvent> ReadTraceUntilMarker() const;
    std::vector<ProbeOutcome> Round(Answer answer,
                                    const std::vector<std::pair<std::size_t, net::Ipv4>>& probes,
                                    bool request);

    std::vector<Mirror> mirrors_;
    NamespaceHolder copy_, devices_;
    std::vector<int> copyIndex_, peerIndex_;  // the ifindex of each mirror and of its peer
    std::map<std::pair<std::size_t, net::Ipv4>, int> deviceIndex_;  // whence each probed device sends
    net::Descriptor listener_, trace_, tracking_;                   // in the copy
    net::Descriptor deviceSocket_, marker_;                         // in the devices' namespace
    // The last SCAN round and the last GET round: each kind is paced on its own.
    std::array<std::optional<std::chrono::steady_clock::time_point>, 2> lastRound_;
};

}  // namespace corvane::cli::firewall
