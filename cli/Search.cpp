#include "cli/Search.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "protocol/ControlBytes.h"
#include "protocol/RecordParser.h"

namespace corvane::cli {

Search::Search(net::Endpoint& endpoint, net::AddressLister addresses, SendFailed sendFailed)
    : endpoint_(endpoint),
      sequences_(endpoint, memo_, std::move(addresses)),
      sendFailed_(std::move(sendFailed)) {
    sequences_.SetSendFailureSink([this](const net::SendFailure& failure) {
        const bool known =
            std::any_of(sendFailures_.begin(), sendFailures_.end(),
                        [&](const net::SendFailure& told) { return told.source == failure.source; });
        if (known) {
            return;
        }
        sendFailures_.push_back(failure);
        if (sendFailed_) {
            sendFailed_(failure);
        }
    });
}

void Search::Start(const std::vector<std::string>& destinations, DeviceFound found) {
    found_ = std::move(found);
    endpoint_.SetReadHandler([this](const std::string& datagram, const net::Binding& binding,
                                    const net::Sender& sender) { Read(datagram, binding, sender); });
    if (destinations.empty()) {
        sequences_.SendScanBroadcast(token_, protocol::ProtocolPort);
    } else {
        sequences_.SendScanTo(token_, destinations);
    }
}

void Search::Listen(std::chrono::milliseconds time) {
    QEventLoop loop;
    listening_ = &loop;
    repeats_.Start(time);
    RunEventsFor(time, loop);
    repeats_.Stop();
    listening_ = nullptr;
}

void Search::StopListening() {
    if (listening_ != nullptr) {
        listening_->quit();
    }
}

void Search::Read(const std::string& datagram, const net::Binding& binding, const net::Sender& sender) {
    std::string recordPart;
    if (!tally_.Take(datagram, binding, sender, token_, recordPart)) {
        return;
    }
    const std::size_t before = devices_.Count();
    protocol::ParseReplyRecords(recordPart, view_, devices_);
    for (std::size_t index = before; index < devices_.Count(); ++index) {
        if (found_) {
            found_(devices_.Entries()[index]);
        }
    }
}

DetailQuery::DetailQuery(net::Endpoint& endpoint, const std::string& name, const std::string& address)
    : endpoint_(endpoint), sequences_(endpoint, memo_) {
    devices_.Append(name, address);
    view_.selectedIndex = 0;
}

bool DetailQuery::Run(std::chrono::milliseconds giveUp) {
    QEventLoop loop;
    bool answered = false;
    endpoint_.SetReadHandler(
        [&](const std::string& datagram, const net::Binding& binding, const net::Sender& sender) {
            std::string recordPart;
            // As in the window, the first answer that parses to its end ends the query.
            if (tally_.Take(datagram, binding, sender, token_, recordPart) &&
                protocol::ParseReplyRecords(recordPart, view_, devices_)) {
                answered = true;
                loop.quit();
            }
        });
    sequences_.SendDetailQuery(token_, Device().Address, protocol::ProtocolPort);
    RunEventsFor(giveUp, loop);
    endpoint_.SetReadHandler({});
    return answered;
}

void RunEventsFor(std::chrono::milliseconds time, QEventLoop& loop) {
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may end up to 5 % early; a wait of S seconds listens at least S seconds.
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(time);
    loop.exec();
}

}  // namespace corvane::cli
