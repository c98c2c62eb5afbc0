#include "cli/Search.h"

#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/output/Terminal.h"
#include "net/LocalAddresses.h"

namespace corvane::cli {

Search::Search(net::Endpoint& endpoint, net::AddressLister addresses, SendFailed sendFailed,
               net::Clock& clock)
    : session_(endpoint, memo_, devices_, view_, clock, std::move(addresses)),
      sendFailed_(std::move(sendFailed)) {
    session_.SetSendFailureSink([this](const net::SendFailure& failure) {
        // A target that cannot be reached is told once for each way it fails, not once for each address
        // of its range.
        const bool known =
            std::any_of(sendFailures_.begin(), sendFailures_.end(), [&](const net::SendFailure& told) {
                return told.source == failure.source &&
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

void Search::Listen(std::chrono::milliseconds time) {
    QEventLoop loop;
    listening_ = &loop;
    session_.RestartCopies(time);
    RunEventsFor(time, loop, session_.TheClock());
    session_.StopCopies();
    listening_ = nullptr;
}

void Search::StopListening() {
    if (listening_ != nullptr) {
        listening_->quit();
    }
}

DetailQuery::DetailQuery(net::Endpoint& endpoint, const std::string& name, const std::string& address,
                         net::Clock& clock)
    : session_(endpoint, memo_, devices_, view_, clock) {
    devices_.Append(name, address);
    view_.selectedIndex = 0;
}

bool DetailQuery::Run(std::chrono::milliseconds giveUp) {
    QEventLoop loop;
    bool answered = false;
    // As in the window, the first answer that parses to its end ends the query.
    session_.OnAnswer([&](const net::SearchSession::Answer& answer) {
        if (answer.toDetailQuery && answer.parsed) {
            answered = true;
            loop.quit();
        }
    });
    session_.QueryDetails(0, Device().Address);
    RunEventsFor(giveUp, loop, session_.TheClock());
    session_.OnAnswer({});
    return answered;
}

void WarnOfSendFailure(const net::SendFailure& failure) {
    if (!failure.destination.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: warning: the search could not reach %1: %2\n")
                          .arg(QString::fromStdString(failure.destination), ErrorLine(failure.error)));
        return;
    }
    QString name = QStringLiteral("an interface");
    for (const net::Ipv4Interface& entry : net::GetLocalIPv4Interfaces()) {
        if (entry.address == failure.source) {
            name = QString::fromStdString(entry.name);
        }
    }
    const QString error = ErrorLine(failure.error);
    Write(stderr, QStringLiteral("corvane-cli: warning: the search could not go out of %1 (%2): %3\n")
                      .arg(name, QString::fromStdString(failure.source), error));
}

void RunEventsFor(std::chrono::milliseconds time, QEventLoop& loop, net::Clock& clock) {
    // The clock's alarm is precise: a coarse timer may end up to 5 % early, and a wait of S seconds
    // listens at least S seconds.
    const std::unique_ptr<net::Clock::Alarm> deadline = clock.NewAlarm([&loop] { loop.quit(); });
    deadline->RingAt(clock.Now() + time);
    loop.exec();
}

}  // namespace corvane::cli
