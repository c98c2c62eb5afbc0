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
      sweepAlarm_(clock.NewAlarm([this] { SendPlanned(); })),
      links_(SystemLinkView()) {
    sequences_.KeepTokensApart(*scanToken_, *detailToken_);
    endpoint_.SetReadHandler([this](const std::string& datagram, const Binding& binding,
                                    const Sender& sender) { Read(datagram, binding, sender); });
}

SearchSession::~SearchSession() {
    endpoint_.SetReadHandler({});
    endpoint_.SetOversizeWatcher({});
    endpoint_.SetDeliveryErrorWatcher({});
}

void SearchSession::KeepTokensIn(std::string& scanToken, std::string& detailToken) {
    scanToken_ = &scanToken;
    detailToken_ = &detailToken;
    sequences_.KeepTokensApart(scanToken, detailToken);
}

void SearchSession::SetLinkView(LinkView view) {
    links_ = std::move(view);
    sequences_.SetInterfaceTable(links_.interfaces);
}

DestinationPlan::Pace SearchSession::PaceNow() const {
    DestinationPlan::Pace pace = plan_.ThePace();
    pace.batch = SweepBatch;
    pace.pause = SweepPause;
    // What the send buffer holds, less room for the GET and the broadcasts; half of what the neighbour
    // table keeps, so the host's own neighbours are not pushed out.
    const std::size_t buffer = endpoint_.SendBufferBytes();
    std::size_t bound = buffer == 0 ? DestinationPlan::Pace().onLinkInFlight : buffer / BytesPerUnresolved;
    bound = bound > 2 * UnresolvedHeadroom ? bound - UnresolvedHeadroom : UnresolvedHeadroom;
    if (links_.neighbourLimit) {
        bound = std::min(bound, std::max<std::size_t>(links_.neighbourLimit() / 2, UnresolvedHeadroom));
    }
    pace.onLinkInFlight = std::min(bound, MaxSearchAddresses);
    return pace;
}

void SearchSession::Start(std::chrono::milliseconds listening, bool broadcast, std::uint32_t listenPort) {
    repeats_.Stop();
    sweepAlarm_->Cancel();
    plan_.Clear(clock_.Now());
    // Answers kept from the search before belong to a table that is gone.
    held_.clear();
    heldDevices_.clear();
    searching_ = false;
    answeredFrom_.clear();
    unicasts_ = 0;
    firstError_.reset();
    firstPassJudged_ = true;
    if (broadcast) {
        sequences_.OpenScanBroadcast(*scanToken_, listenPort);
    } else {
        sequences_.OpenScan(*scanToken_);
    }
    searching_ = true;
    interfaces_ = links_.interfaces ? links_.interfaces() : std::vector<Ipv4Interface>();
    plan_.SetPace(PaceNow());
    firstPassJudged_ = false;
    PlanBroadcasts(true);
    PlanTargets(targets_, true);
    starting_ = true;
    SendPlanned();
    starting_ = false;
    // One rule for every search: it fails only when not one of its destinations, broadcasts and targets
    // alike, could be sent over its whole first pass. One that ends here fails as a send does.
    if (firstPassJudged_ && firstError_ && plan_.FirstPassSent() == 0) {
        const SocketError error = *firstError_;
        plan_.Clear(clock_.Now());
        sweepAlarm_->Cancel();
        throw error;
    }
    repeats_.Start(listening);
}

void SearchSession::AddTargets(std::vector<SearchTarget> targets, std::chrono::milliseconds listening) {
    targets_.insert(targets_.end(), targets.begin(), targets.end());
    if (!searching_ || !endpoint_.Active()) {
        Start(listening);
        return;
    }
    // Part of the search's first pass: a stop of the copies leaves them going.
    PlanTargets(targets, true);
    SendPlanned();
    repeats_.Start(listening);
}

void SearchSession::StopCopies() {
    repeats_.Stop();
    plan_.DropCopies();
    if (plan_.Empty()) {
        sweepAlarm_->Cancel();
    }
}

void SearchSession::SendDue() {
    repeats_.SendDue();
    SendPlanned();
}

void SearchSession::SendCopy() {
    if (!endpoint_.Active()) {
        return;
    }
    PlanBroadcasts(false);
    PlanTargets(targets_, false);
    SendPlanned();
}

void SearchSession::PlanBroadcasts(bool firstPass) {
    for (std::size_t way = 0; way < sequences_.BroadcastWays(); ++way) {
        DestinationPlan::Destination destination;
        destination.broadcast = true;
        destination.way = way;
        destination.firstPass = firstPass;
        plan_.Add(destination);
    }
}

void SearchSession::PlanTargets(const std::vector<SearchTarget>& targets, bool firstPass) {
    // A copy to an address of the own subnet goes only where a device has answered ARP: elsewhere nobody
    // holds the address, and the datagram would only wait in the kernel until ARP gives up.
    std::set<Ipv4> resolved;
    if (!firstPass && links_.resolved) {
        resolved = links_.resolved();
    }
    for (const SearchTarget& target : targets) {
        for (const Ipv4 address : target.addresses) {
            if (!firstPass && Answered(address)) {
                continue;
            }
            DestinationPlan::Destination destination;
            destination.address = address;
            destination.onLink = NeedsArp(address, interfaces_);
            destination.firstPass = firstPass;
            if (!firstPass && destination.onLink && resolved.count(address) == 0) {
                continue;
            }
            // A copy to a resolved neighbour leaves at once: it holds nothing in flight.
            destination.onLink = destination.onLink && firstPass;
            plan_.Add(destination);
        }
    }
}

DestinationPlan::Outcome SearchSession::SendOne(const DestinationPlan::Destination& destination,
                                                bool lastTry) {
    try {
        if (destination.broadcast) {
            sequences_.SendBroadcast(destination.way);
        } else {
            sequences_.SendScanTo(destination.address);
            ++unicasts_;
        }
        return DestinationPlan::Outcome::Sent;
    } catch (const SocketError& error) {
        if (error.KernelBusy() && !lastTry) {
            return DestinationPlan::Outcome::Busy;
        }
        if (destination.firstPass && !firstError_) {
            firstError_ = error;
        }
        sequences_.Failed(destination.broadcast
                              ? sequences_.BroadcastFailure(destination.way, error)
                              : SendFailure{"", error.what(), DottedText(destination.address), {}});
        return DestinationPlan::Outcome::Failed;
    }
}

void SearchSession::SendPlanned() {
    const std::optional<std::chrono::milliseconds> next =
        plan_.SendDue(clock_.Now(), [this](const DestinationPlan::Destination& destination, bool lastTry) {
            return SendOne(destination, lastTry);
        });
    if (next) {
        sweepAlarm_->RingAt(*next);
    } else {
        sweepAlarm_->Cancel();
    }
    if (firstPassJudged_ || plan_.FirstPassLeft() > 0) {
        return;
    }
    firstPassJudged_ = true;
    if (firstError_ && plan_.FirstPassSent() == 0 && searchFailed_ && !starting_) {
        // Called from an alarm: Start has long returned.
        searchFailed_(*firstError_);
    }
}

void SearchSession::QueryDetails(int deviceIndex, std::string address, std::uint32_t port,
                                 const std::function<void()>& beforeSend) {
    detailTarget_ = deviceIndex;
    Link link;
    if (const model::TDeviceInfo* device = devices_.At(deviceIndex)) {
        link = {device->Heard.InterfaceIndex, ParseDottedQuad(device->Heard.LocalAddress).value_or(Ipv4())};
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
            plan_.Answered(*from);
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
