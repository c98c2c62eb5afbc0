#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/Intake.h"
#include "model/DeviceTable.h"
#include "model/TraceLog.h"
#include "net/Endpoint.h"
#include "net/SendingSequences.h"
#include "protocol/PlainReplyView.h"

class QEventLoop;

namespace corvane::cli {

// One search, as the window makes it: a SCAN out of every interface that addresses lists (or to each
// of destinations instead of the broadcast), then listening on port 6666 for the answers.
class Search {
  public:
    using DeviceFound = std::function<void(const model::TDeviceInfo&)>;

    Search(net::Endpoint& endpoint, net::AddressLister addresses);

    // Sends the request; throws net::SocketError when the endpoint cannot bind or send. found is called
    // once for each new device from now on: an answer can already arrive while the endpoint rebinds.
    void Start(const std::vector<std::string>& destinations = {}, DeviceFound found = {});
    // Handles what arrives for the given time.
    void Listen(std::chrono::milliseconds time);

    const model::DeviceTable& Devices() const { return devices_; }
    const IntakeTally& Tally() const { return tally_; }

  private:
    void Read(const std::string& datagram, const net::Binding& binding);

    net::Endpoint& endpoint_;
    model::TraceLog memo_;  // the endpoint's trace, which nobody reads here either
    net::SendingSequences sequences_;
    std::string token_;
    model::DeviceTable devices_;
    protocol::PlainReplyView view_;  // no device selected: detail records are skipped
    IntakeTally tally_;
    DeviceFound found_;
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
