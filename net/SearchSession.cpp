#include "net/SearchSession.h"

#include <algorithm>
#include <utility>

#include "net/LocalAddresses.h"
#include "protocol/RecordParser.h"

namespace corvane::net {
namespace {

// Longer than any echo, so it matches none: a token that was never sent.
const std::string NeverSent(protocol::TokenLength + 1, '-');

}  // namespace

SearchSession::SearchSession(Endpoint& endpoint, model::TraceLog& memo, model::DeviceTable& devices,
                             protocol::ReplyView& view, Clock& clock, AddressLister addresses,
                             TokenSource tokens)
    : endpoint_(endpoint),
      memo_(memo),
      devices_(devices),
      view_(view),
      clock_(clock),
      sequences_(endpoint, memo, std::move(addresses), std::move(tokens)),
      repeats_([this] { SendCopy(); }, clock),
      sweepAlarm_(clock.NewAlarm([this] { SendDue(); })) {
    sequences_.KeepTokensApart(*scanToken_, *detailToken_);
    endpoint_.SetReadHandler([this](const std::string& datagram, const Binding& binding,
                                    const Sender& sender) { Read(datagram, binding, sender); });
}

SearchSession::~SearchSession() {
    endpoint_.SetReadHandler({});
    endpoint_.SetOversizeWatcher({});
}

void SearchSession::KeepTokensIn(std::string& scanToken, std::string& detailToken) {
    scanToken_ = &scanToken;
    detailToken_ = &detailToken;
    sequences_.KeepTokensApart(scanToken, detailToken);
}

void SearchSession::Start(std::chrono::milliseconds listening, bool broadcast, std::uint32_t listenPort) {
    StopCopies();
    // Answers kept from the search before belong to a table that is gone.
    held_.clear();
    heldDevices_.clear();
    searching_ = false;
    answeredFrom_.clear();
    unicasts_ = 0;
    if (broadcast) {
        sequences_.SendScanBroadcast(*scanToken_, listenPort);
    } else {
        sequences_.OpenScan(*scanToken_);
    }
    searching_ = true;
    nextBatch_ = clock_.Now();
    QueueTargets(targets_, false);
    std::optional<SocketError> first;
    std::size_t sent = 0;
    const std::size_t failures = SendBatches(first, sent);
    // A search that goes nowhere but to its targets fails as a send does, when not one of them could be
    // reached: there is no route, say.
    if (!broadcast && first && sent == failures) {
        pending_.clear();
        throw *first;
    }
    repeats_.Start(listening);
}

void SearchSession::AddTargets(std::vector<SearchTarget> targets, std::chrono::milliseconds listening) {
    targets_.insert(targets_.end(), targets.begin(), targets.end());
    if (!searching_ || !endpoint_.Active()) {
        Start(listening);
        return;
    }
    QueueTargets(targets, false);
    std::optional<SocketError> first;
    std::size_t sent = 0;
    SendBatches(first, sent);
    repeats_.Start(listening);
}

void SearchSession::StopCopies() {
    repeats_.Stop();
    pending_.clear();
    sweepAlarm_->Cancel();
}

void SearchSession::SendDue() {
    repeats_.SendDue();
    std::optional<SocketError> first;
    std::size_t sent = 0;
    SendBatches(first, sent);
}

void SearchSession::SendCopy() {
    sequences_.RepeatScan();
    QueueTargets(targets_, true);
    std::optional<SocketError> first;
    std::size_t sent = 0;
    SendBatches(first, sent);
}

void SearchSession::QueueTargets(const std::vector<SearchTarget>& targets, bool onlySilent) {
    const std::set<Ipv4> waiting(pending_.begin(), pending_.end());
    for (const SearchTarget& target : targets) {
        for (const Ipv4 address : target.addresses) {
            if ((!onlySilent || !Answered(address)) && waiting.count(address) == 0) {
                pending_.push_back(address);
            }
        }
    }
}

std::size_t SearchSession::SendBatches(std::optional<SocketError>& first, std::size_t& sent) {
    std::size_t failures = 0;
    // A held wait that calls in late sends what fell due meanwhile, still one batch per pause of its
    // own time, so the burst stays as small as the pace makes it.
    while (!pending_.empty() && nextBatch_ <= clock_.Now()) {
        for (std::size_t index = 0; index < SweepBatch && !pending_.empty(); ++index) {
            const Ipv4 address = pending_.front();
            pending_.pop_front();
            ++sent;
            ++unicasts_;
            try {
                sequences_.SendScanTo(address);
            } catch (const SocketError& error) {
                if (!first) {
                    first = error;
                }
                ++failures;
                sequences_.Failed({"", error.what(), DottedText(address)});
            }
        }
        nextBatch_ += SweepPause;
        if (nextBatch_ < clock_.Now()) {
            break;  // behind: the rest goes at the next call
        }
    }
    if (nextBatch_ < clock_.Now()) {
        nextBatch_ = clock_.Now() + SweepPause;
    }
    if (pending_.empty()) {
        sweepAlarm_->Cancel();
    } else {
        sweepAlarm_->RingAt(nextBatch_);
    }
    return failures;
}

void SearchSession::QueryDetails(int deviceIndex, std::string address, std::uint32_t port,
                                 const std::function<void()>& beforeSend) {
    detailTarget_ = deviceIndex;
    Link link;
    if (const model::TDeviceInfo* device = devices_.At(deviceIndex)) {
        link = {device->Heard.InterfaceIndex, ParseDottedQuad(device->Heard.LocalAddress).value_or(0)};
    }
    sequences_.SendDetailQuery(*detailToken_, address, port, beforeSend, link);
}

void SearchSession::Read(const std::string& datagram, const Binding& binding, const Sender& sender) {
    DeliverHeld();
    protocol::IntakeCheck check = Intake(datagram, binding, sender);
    if (check.verdict == protocol::DatagramVerdict::Accepted) {
        Apply(check, sender);
    }
}

protocol::IntakeCheck SearchSession::Intake(const std::string& datagram, const Binding& binding,
                                            const Sender& sender) {
    const std::string& scan = unsentTokensMatch_ || !scanToken_->empty() ? *scanToken_ : NeverSent;
    const std::string& detail = unsentTokensMatch_ || !detailToken_->empty() ? *detailToken_ : NeverSent;
    protocol::IntakeCheck check = protocol::CheckDatagram(datagram, binding.ip, binding.port, scan, detail);
    if (watcher_) {
        watcher_(datagram, sender, check);
    }
    memo_.Add(std::move(check.trace));
    if (check.verdict == protocol::DatagramVerdict::Accepted && check.matchesScan) {
        if (const std::optional<Ipv4> from = ParseDottedQuad(sender.ip)) {
            answeredFrom_.insert(*from);
        }
    }
    return check;
}

void SearchSession::Apply(const protocol::IntakeCheck& check, const Sender& sender) {
    Answer answer;
    answer.toSearch = check.matchesScan;
    answer.toDetailQuery = check.matchesDetail;
    answer.sender = sender;
    // An answer to the GET request belongs to the device it was sent to: once another device is
    // selected, its details would be written into that device's entry and shown as its own.
    const bool applyDetailRecords = !check.matchesDetail || detailTarget_ == view_.SelectedDeviceIndex();
    // A search's request goes out more than once, and each device answers every copy.
    answer.repeatsAnAnswer = !check.matchesDetail && protocol::NamesListedDevice(check.recordPart, devices_);
    answer.firstNew = devices_.Count();
    answer.parsed = protocol::ParseReplyRecords(check.recordPart, view_, devices_, applyDetailRecords);
    for (std::size_t index = answer.firstNew; index < devices_.Count(); ++index) {
        devices_.SetHeard(static_cast<int>(index), HeardFrom(sender));
    }
    if (answered_) {
        answered_(answer);
    }
}

void SearchSession::TakeInHeld() {
    endpoint_.TakeWaiting([this](const std::string& datagram, const Binding& binding, const Sender& sender) {
        KeepHeld(datagram, binding, sender);
    });
}

// Junk is refused here as the intake refuses it; an answer that lists no new device changes nothing once
// the table has been emptied for the search, so only those that do, and the GET's, take room.
void SearchSession::KeepHeld(const std::string& datagram, const Binding& binding, const Sender& sender) {
    protocol::IntakeCheck check = Intake(datagram, binding, sender);
    if (check.verdict != protocol::DatagramVerdict::Accepted || held_.size() >= HeldAnswersKept) {
        return;
    }
    if (!check.matchesDetail) {
        const std::optional<protocol::ListedDevice> device = protocol::DeviceToList(check.recordPart);
        if (!device || devices_.IsKnownAddress(device->address)) {
            return;
        }
        std::string key;
        key.append(device->name).append(1, '\0').append(device->address);
        if (!heldDevices_.insert(std::move(key)).second) {
            return;
        }
    }
    held_.push_back({std::move(check), sender});
}

void SearchSession::DeliverHeld() {
    if (held_.empty() || deliveringHeld_) {
        return;
    }
    // Whatever the handler does meanwhile (a modal notice), the endpoint delivers nothing until the held
    // answers are through: they arrived first.
    deliveringHeld_ = true;
    endpoint_.SetDeliveryHeld(true);
    while (!held_.empty()) {
        const HeldAnswer answer = std::move(held_.front());
        held_.pop_front();
        try {
            Apply(answer.check, answer.sender);
        } catch (...) {
            // As for a datagram delivered by the endpoint: its handling ends, the others go on.
        }
    }
    heldDevices_.clear();
    deliveringHeld_ = false;
    endpoint_.SetDeliveryHeld(false);
}

}  // namespace corvane::net
