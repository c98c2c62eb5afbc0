#include "cli/Search.h"

#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/output/Terminal.h"
#include "net/DeliveryError.h"
#include "net/HostAddress.h"
#include "net/LocalAddresses.h"
#include "protocol/RecordParser.h"

namespace corvane::cli {

Search::Search(net::Endpoint& endpoint, net::AddressLister addresses, SendFailed sendFailed,
               net::Clock& clock)
    : session_(endpoint, memo_, devices_, view_, clock, std::move(addresses)),
      sendFailed_(std::move(sendFailed)),
      longSweep_(&WarnOfLongSweep) {
    session_.SetSendFailureSink([this](const net::SendFailure& failure) {
        // A target that cannot be reached is told once for each way it fails, not once for each address
        // of its range.
        const bool known =
            std::any_of(sendFailures_.begin(), sendFailures_.end(), [&](const net::SendFailure& told) {
                return told.source == failure.source && told.interfaceName == failure.interfaceName &&
                       (told.destination.empty()
                            ? failure.destination.empty()
                            : !failure.destination.empty() && told.error == failure.error);
            });
        if (known) {
            return;
        }
        sendFailures_.push_back(failure);
        if (sendFailed_) {
            sendFailed_(failure);
        }
    });
    session_.OnDatagram(
        [this](const std::string& datagram, const net::Sender& sender, const protocol::IntakeCheck& check) {
            tally_.Count(datagram, sender, check, session_.ScanToken());
            if (check.verdict == protocol::DatagramVerdict::Accepted && check.matchesScan) {
                if (const auto device = protocol::DeviceToList(check.recordPart)) {
                    claims_.Heard(sender.ip, device->name, device->address);
                    if (claimHeard_) {
                        claimHeard_({sender.ip, std::string(device->name), std::string(device->address)},
                                    net::HeardFrom(sender));
                    }
                }
            }
        });
    session_.OnSearchFailed([this](const net::SocketError& error) {
        failure_ = error;
        StopListening();
    });
    session_.OnAnswer([this](const net::SearchSession::Answer& answer) {
        for (std::size_t index = answer.firstNew; index < devices_.Count(); ++index) {
            if (found_) {
                found_(devices_.Entries()[index]);
            }
        }
    });
}

void Search::Start(const std::vector<std::string>& destinations, DeviceFound found) {
    Start(net::ReadTargets(destinations), destinations.empty(), std::move(found));
}

void Search::Start(std::vector<net::SearchTarget> targets, bool broadcast, DeviceFound found) {
    found_ = std::move(found);
    session_.SetTargets(std::move(targets));
    // The copies are timed from the start of the listening.
    session_.Start(std::chrono::milliseconds(0), broadcast);
}

void Search::SearchOnlyOutOf(std::vector<std::string> names) {
    session_.Sequences().SearchOnlyOutOf(std::move(names));
}

void Search::Listen(std::chrono::milliseconds time) {
    QEventLoop loop;
    listening_ = &loop;
    stopped_ = false;
    session_.RestartCopies(time);
    // Not when the listening was ended early: the device sought answered, or a signal ends every loop.
    const bool ranOut = RunEventsFor(time, loop, session_.TheClock());
    if (ranOut && !stopped_ && !failure_ && session_.SweepingFirstPass()) {
        if (longSweep_) {
            longSweep_(session_.FirstPassLeft(), time);
        }
        ListenUntilSwept(loop);
    }
    session_.StopCopies();
    listening_ = nullptr;
    if (failure_) {
        throw *failure_;
    }
}

// Checks now and then whether the first pass is out; then the last addresses asked get their copies and
// the time a device takes to answer them, as the first ones did: copies at 0.5 s and 1.5 s, then 0.5 s.
void Search::ListenUntilSwept(QEventLoop& loop) {
    constexpr std::chrono::milliseconds Check{50};
    constexpr std::chrono::milliseconds WithCopies{2000};
    net::Clock& clock = session_.TheClock();
    bool swept = false;
    std::unique_ptr<net::Clock::Alarm> alarm;
    alarm = clock.NewAlarm([&] {
        if (swept) {
            loop.quit();
            return;
        }
        swept = !session_.SweepingFirstPass();
        if (swept) {
            session_.RestartCopies(WithCopies);
        }
        alarm->RingAt(clock.Now() + (swept ? WithCopies : Check));
    });
    alarm->RingAt(clock.Now() + Check);
    loop.exec();
}

void Search::StopListening() {
    stopped_ = true;
    if (listening_ != nullptr) {
        listening_->quit();
    }
}

DetailQuery::DetailQuery(net::Endpoint& endpoint, const model::TDeviceInfo& device, net::Clock& clock)
    : session_(endpoint, memo_, devices_, view_, clock), address_(device.Address) {
    devices_.Append(device.Name, device.Address);
    devices_.SetHeard(0, device.Heard);
    view_.selectedIndex = 0;
}

bool DetailQuery::Run(std::chrono::milliseconds giveUp) {
    QEventLoop loop;
    bool answered = false;
    // As in the window, the first answer that parses to its end ends the query.
    session_.OnAnswer([&](const net::SearchSession::Answer& answer) {
        if (answer.toDetailQuery && answer.parsed) {
            answered = true;
            devices_.SetHeard(0, net::HeardFrom(answer.sender));
            loop.quit();
        }
    });
    session_.OnOversized([this](const net::Sender& sender, std::size_t length) {
        if (sender.ip == address_) {
            oversized_ = length;
        }
    });
    // The first error of the GET itself, as far as its quote tells: not one of the search before it.
    session_.OnDeliveryError([this](const net::DeliveryError& error) {
        if (!undelivered_ && error.port == protocol::ProtocolPort &&
            net::DottedText(error.destination) == address_ &&
            net::QuoteMayBeOf(error.quote, session_.DetailToken())) {
            undelivered_ = error;
        }
    });
    // Not Device().Address: answers handed over while the listener reopens may grow the table under it.
    session_.QueryDetails(0, address_);
    RunEventsFor(giveUp, loop, session_.TheClock());
    session_.OnAnswer({});
    return answered;
}

void WarnOfSendFailure(const net::SendFailure& failure) {
    const QString error = ErrorLine(failure.error);
    if (!failure.destination.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: warning: the search could not reach %1: %2\n")
                          .arg(QString::fromStdString(failure.destination), error));
        return;
    }
    if (failure.source.empty()) {
        // No interface was named: the listener's own broadcast, sent where the kernel routes it.
        Write(stderr, QStringLiteral("corvane-cli: warning: the search's broadcast could not be sent: %1\n")
                          .arg(error));
        return;
    }
    QString name = QString::fromStdString(failure.interfaceName);
    if (name.isEmpty()) {
        for (const net::Ipv4Interface& entry : net::GetLocalIPv4Interfaces()) {
            if (entry.address == failure.source && name.isEmpty()) {
                name = QString::fromStdString(entry.name);
            }
        }
    }
    if (name.isEmpty()) {
        Write(stderr, QStringLiteral("corvane-cli: warning: the search could not go out from %1: %2\n")
                          .arg(QString::fromStdString(failure.source), error));
        return;
    }
    Write(stderr, QStringLiteral("corvane-cli: warning: the search could not go out of %1 (%2): %3\n")
                      .arg(name, QString::fromStdString(failure.source), error));
}

void WarnOfLongSweep(std::size_t left, std::chrono::milliseconds time) {
    Write(stderr,
          QStringLiteral("corvane-cli: warning: %1 of the search's addresses were still to be asked "
                         "after %2 s; it listens on until every one has been asked, and asked again\n")
              .arg(left)
              .arg(static_cast<double>(time.count()) / 1000.0));
}

bool RunEventsFor(std::chrono::milliseconds time, QEventLoop& loop, net::Clock& clock) {
    // The clock's alarm is precise: a coarse timer may end up to 5 % early, and a wait of S seconds
    // listens at least S seconds.
    bool ranOut = false;
    const std::unique_ptr<net::Clock::Alarm> deadline = clock.NewAlarm([&loop, &ranOut] {
        ranOut = true;
        loop.quit();
    });
    deadline->RingAt(clock.Now() + time);
    loop.exec();
    return ranOut;
}

}  // namespace corvane::cli
