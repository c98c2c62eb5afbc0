#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Claims.h"
#include "cli/IntakeTally.h"
#include "model/DeviceTable.h"
#include "model/TraceLog.h"
#include "net/Clock.h"
#include "net/Endpoint.h"
#include "net/QueryTimes.h"
#include "net/SearchSession.h"
#include "net/SearchTargets.h"
#include "protocol/PlainReplyView.h"

class QEventLoop;

namespace corvane::cli {

// How long a search listens when nobody says otherwise: as long as the window's first search.
constexpr std::chrono::milliseconds DefaultSearchTime = net::SearchListenTime;

// One search, as the window makes it: a SCAN out of every interface that addresses lists and to each
// target, or to the targets instead of the broadcast, then listening on port 6666 for the answers while
// copies of the request go out again.
class Search {
  public:
    using DeviceFound = std::function<void(const model::TDeviceInfo&)>;
    using SendFailed = std::function<void(const net::SendFailure&)>;
    // Every answer's claim, the repeats and the ones the table keeps no entry for included, with the
    // link it came in on.
    using ClaimHeard = std::function<void(const Claim&, const model::THeardFrom&)>;

    // sendFailed hears once of each local address, and of each error towards the targets, that the
    // request could not leave by, while it left by others.
    Search(net::Endpoint& endpoint, net::AddressLister addresses, SendFailed sendFailed = {},
           net::Clock& clock = net::SystemClock());

    // Sends the request; throws net::SocketError when the endpoint cannot bind, or no address could
    // send. found is called once for each new device from now on. destinations (addresses or host
    // names) stand in for the broadcast: net::TargetRefused for one that cannot be searched.
    void Start(const std::vector<std::string>& destinations = {}, DeviceFound found = {});
    // The same with targets already read; broadcast false sends to them alone.
    void Start(std::vector<net::SearchTarget> targets, bool broadcast, DeviceFound found = {});
    // Handles what arrives for the given time, sending the request again as it goes. The first pass of
    // a sweep always completes: when some of it is still to go at the end, the listening goes on until
    // every address has been asked, with copies for the last ones and the time to answer them, told to
    // longSweep first. Throws
    // net::SocketError when not one destination of a first pass longer than Start could be sent.
    void Listen(std::chrono::milliseconds time);
    // Told how many addresses were still to be asked when the time given to Listen was over; by default
    // a warning on standard error.
    using LongSweep = std::function<void(std::size_t left, std::chrono::milliseconds time)>;
    void OnLongSweep(LongSweep longSweep) { longSweep_ = std::move(longSweep); }
    // The search goes out of the named interfaces only (--interface), even where another holds the same
    // address.
    void SearchOnlyOutOf(std::vector<std::string> names);
    // Tells claimHeard of every answer to the search from now on.
    void OnClaim(ClaimHeard claimHeard) { claimHeard_ = std::move(claimHeard); }
    // Ends the listening under way early (from found, or a timer): the device sought has answered.
    void StopListening();

    const model::DeviceTable& Devices() const { return devices_; }
    const IntakeTally& Tally() const { return tally_; }
    // Every device as an answer to the search claimed it, including those the table keeps no entry for.
    const Claims& TheClaims() const { return claims_; }
    const std::vector<net::SendFailure>& SendFailures() const { return sendFailures_; }
    const net::SearchSession& Session() const { return session_; }

  private:
    void ListenUntilSwept(QEventLoop& loop);

    model::TraceLog memo_;  // the endpoint's trace, which nobody reads here either
    model::DeviceTable devices_;
    protocol::PlainReplyView view_;  // no device selected: detail records are skipped
    net::SearchSession session_;
    SendFailed sendFailed_;
    LongSweep longSweep_;
    std::optional<net::SocketError> failure_;
    bool stopped_ = false;
    std::vector<net::SendFailure> sendFailures_;
    IntakeTally tally_;
    Claims claims_;
    DeviceFound found_;
    ClaimHeard claimHeard_;
    QEventLoop* listening_ = nullptr;
};

// The details of one device: a GET to its address, out of the link it answered on when that is known,
// waiting for the answer up to a give-up time.
class DetailQuery {
  public:
    // The query keeps its own copy of what it needs of device.
    DetailQuery(net::Endpoint& endpoint, const model::TDeviceInfo& device,
                net::Clock& clock = net::SystemClock());

    // True when the device answered in time; throws net::SocketError when the request cannot go out.
    bool Run(std::chrono::milliseconds giveUp);

    // The length of an answer from the device that was dropped for being longer than a reply may be, if
    // one came while the query waited.
    std::size_t OversizedAnswer() const { return oversized_; }
    // What the kernel learnt of the GET, where it could not be delivered: an ICMP error from a router on
    // the way or from the device, or this host's own (no neighbour answered ARP).
    const std::optional<net::DeliveryError>& Undelivered() const { return undelivered_; }

    // The device as its answer described it, with the sender of that answer and the link it came in on.
    const model::TDeviceInfo& Device() const { return *devices_.At(0); }

  private:
    model::TraceLog memo_;
    model::DeviceTable devices_;
    protocol::PlainReplyView view_;
    net::SearchSession session_;
    const std::string address_;
    std::size_t oversized_ = 0;
    std::optional<net::DeliveryError> undelivered_;
};

// Tells on standard error that a search could not go out of one interface, or reach a target; it goes on
// out of the others, and to the others.
void WarnOfSendFailure(const net::SendFailure& failure);
// Tells on standard error that a sweep needs longer than the time it was given, and listens on.
void WarnOfLongSweep(std::size_t left, std::chrono::milliseconds time);

// Runs loop for time on clock, or until something quits it earlier; true when the time ran out.
bool RunEventsFor(std::chrono::milliseconds time, QEventLoop& loop, net::Clock& clock = net::SystemClock());

}  // namespace corvane::cli
