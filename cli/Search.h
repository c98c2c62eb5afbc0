#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/Intake.h"
#include "model/DeviceTable.h"
#include "model/TraceLog.h"
#include "net/Endpoint.h"
#include "net/ScanRepeats.h"
#include "net/SendingSequences.h"
#include "protocol/PlainReplyView.h"

class QEventLoop;

namespace corvane::cli {

// One search, as the window makes it: a SCAN out of every interface that addresses lists (or to each
// of destinations instead of the broadcast), then listening on port 6666 for the answers while copies
// of the request go out again.
class Search {
  public:
    using DeviceFound = std::function<void(const model::TDeviceInfo&)>;
    using SendFailed = std::function<void(const net::SendFailure&)>;

    // sendFailed hears once of each local address that the request could not leave by, while it left
    // by others.
    Search(net::Endpoint& endpoint, net::AddressLister addresses, SendFailed sendFailed = {});

    // Sends the request; throws net::SocketError when the endpoint cannot bind, or no address could
    // send. found is called once for each new device from now on.
    void Start(const std::vector<std::string>& destinations = {}, DeviceFound found = {});
    // Sends the request just started to each of addresses as well, and its copies with it.
    void AlsoSearchAt(const std::vector<std::string>& addresses) { sequences_.AlsoSendScanTo(addresses); }
    // Handles what arrives for the given time, sending the request again as it goes.
    void Listen(std::chrono::milliseconds time);
    // Ends the listening under way early (from found, or a timer): the device sought has answered.
    void StopListening();

    const model::DeviceTable& Devices() const { return devices_; }
    const IntakeTally& Tally() const { return tally_; }
    const std::vector<net::SendFailure>& SendFailures() const { return sendFailures_; }

  private:
    void Read(const std::string& datagram, const net::Binding& binding, const net::Sender& sender);

    net::Endpoint& endpoint_;
    model::TraceLog memo_;  // the endpoint's trace, which nobody reads here either
    net::SendingSequences sequences_;
    net::ScanRepeats repeats_{sequences_};
    SendFailed sendFailed_;
    std::vector<net::SendFailure> sendFailures_;
    std::string token_;
    model::DeviceTable devices_;
    protocol::PlainReplyView view_;  // no device selected: detail records are skipped
    IntakeTally tally_;
    DeviceFound found_;
    QEventLoop* listening_ = nullptr;
};

// The details of one device: a GET to its address, waiting for the answer up to a give-up time.
class DetailQuery {
  public:
    DetailQuery(net::Endpoint& endpoint, const std::string& name, const std::string& address);

    // True when the device answered in time; throws net::SocketError when the request cannot go out.
    bool Run(std::chrono::milliseconds giveUp);

    // The device as its answer described it.
    const model::TDeviceInfo& Device() const { return *devices_.At(0); }

  private:
    net::Endpoint& endpoint_;
    model::TraceLog memo_;
    net::SendingSequences sequences_;
    std::string token_;
    model::DeviceTable devices_;
    protocol::PlainReplyView view_;
    IntakeTally tally_;
};

// Runs loop for time, or until something quits it earlier.
void RunEventsFor(std::chrono::milliseconds time, QEventLoop& loop);

}  // namespace corvane::cli
