#pragma once
// The private copy of the host's network: a namespace with each searched interface mirrored (its
// name, address and prefix) on a veth whose peer sits in a second namespace that plays the devices.
// Both belong to child processes that die with doctor, so nothing is left even when it is killed.
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/firewall/HostRules.h"
#include "cli/firewall/Listing.h"
#include "cli/firewall/Tools.h"
#include "cli/firewall/Trace.h"
#include "net/Descriptor.h"

namespace corvane::cli::firewall {

// The copy could not be built or loaded, or gave no answer: the message says why, in the tool's words.
class CopyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An interface as the copy mirrors it, and the device addresses its probes come from.
struct Mirror {
    QString name;
    std::uint32_t address = 0;  // host byte order
    int prefix = 24;
    std::vector<std::uint32_t> probed;
};

// The two kinds of answer: to the broadcast SCAN, which connection tracking sees as new, and to a GET
// sent to the device, which belongs to the connection that GET made.
enum class Answer { ToScan, ToGet };

// What became of one answer from one address.
struct ProbeOutcome {
    Answer answer = Answer::ToScan;
    std::size_t mirror = 0;
    std::uint32_t address = 0;
    bool delivered = false;
    bool requestDropped = false;     // the GET (or SCAN) itself could not go out
    std::optional<TraceEvent> drop;  // the rule or policy that ended it, when nftables did
    QStringList chains;              // the chains its last pass went through, in order
};

class PrivateCopy {
  public:
    // Builds the namespaces and the interfaces: the mirrors, and a veth for each name in others.
    PrivateCopy(std::vector<Mirror> mirrors, const QStringList& others);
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
    ProbeOutcome ProbeAlone(Answer answer, std::size_t mirror, std::uint32_t address);

    const std::vector<Mirror>& Mirrors() const { return mirrors_; }

  private:
    struct Holder {
        pid_t pid = -1;
        net::Descriptor fd;  // its network namespace
    };
    static Holder Spawn();
    void TearDown();
    static void End(Holder& holder);
    template <typename Make>
    int Inside(const Holder& holder, Make make) const;
    void ForgetConnections() const;
    std::vector<TraceEvent> ReadTraceUntilMarker() const;
    std::vector<ProbeOutcome> Round(Answer answer,
                                    const std::vector<std::pair<std::size_t, std::uint32_t>>& probes,
                                    bool request);

    std::vector<Mirror> mirrors_;
    Holder copy_, devices_;
    std::vector<int> copyIndex_, deviceIndex_;     // the ifindex of each mirror and of its peer
    net::Descriptor listener_, trace_, tracking_;  // in the copy
    net::Descriptor deviceSocket_, marker_;        // in the devices' namespace
};

}  // namespace corvane::cli::firewall
