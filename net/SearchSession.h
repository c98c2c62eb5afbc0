#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/DeviceTable.h"
#include "model/TraceLog.h"
#include "net/Clock.h"
#include "net/DestinationPlan.h"
#include "net/Endpoint.h"
#include "net/LinkView.h"
#include "net/ScanRepeats.h"
#include "net/SearchTargets.h"
#include "net/SendingSequences.h"
#include "protocol/ControlBytes.h"
#include "protocol/ReplyIntake.h"
#include "protocol/ReplyView.h"

namespace corvane::net {

// A search and the detail queries beside it, for the window and every command alike: the held port,
// the SCAN out of every interface and to each target, the copies while it listens, the GET to one
// device, and the intake of every answer into the device table through a ReplyView. Both tokens are
// live at once, so a detail query does not end the search that listed its device.
class SearchSession {
  public:
    // What an accepted answer brought, told after its records went into the table.
    struct Answer {
        bool toSearch = false;         // echoes the scan token
        bool toDetailQuery = false;    // echoes the detail token
        bool parsed = false;           // its records were read to their end
        bool repeatsAnAnswer = false;  // a search's answer naming a device already listed
        std::size_t firstNew = 0;      // the table's index where the devices it added begin
        Sender sender;                 // who sent it, and the link it came in on
    };
    using AnswerHandler = std::function<void(const Answer&)>;
    // Every datagram, checked, before anything is done with it.
    using DatagramWatcher =
        std::function<void(const std::string& datagram, const Sender& sender, const protocol::IntakeCheck&)>;

    // The session answers every datagram the endpoint receives while it lives. The endpoint, memo,
    // devices, view and clock must outlive it.
    SearchSession(Endpoint& endpoint, model::TraceLog& memo, model::DeviceTable& devices,
                  protocol::ReplyView& view, Clock& clock = SystemClock(), AddressLister addresses = {},
                  TokenSource tokens = {});
    ~SearchSession();
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

    // The tokens live where the front end keeps them (the window's members); by default in the session.
    void KeepTokensIn(std::string& scanToken, std::string& detailToken);
    const std::string& ScanToken() const { return *scanToken_; }
    const std::string& DetailToken() const { return *detailToken_; }
    // The window matches a token not yet sent, empty, as it always has: before the first GET a datagram
    // of 18 bytes or fewer echoes the empty detail token. A command has no use for that: off by default.
    void SetUnsentTokensMatch(bool match) { unsentTokensMatch_ = match; }

    void SetSendFailureSink(SendFailureSink sink) { sequences_.SetSendFailureSink(std::move(sink)); }
    // Told when a search's whole first pass is over and not one of its destinations could be sent, for a
    // first pass longer than Start (which throws for one that ends within it).
    void OnSearchFailed(std::function<void(const SocketError&)> handler) {
        searchFailed_ = std::move(handler);
    }
    // The links as the sweep sees them; the kernel's by default.
    void SetLinkView(LinkView view);
    void OnAnswer(AnswerHandler handler) { answered_ = std::move(handler); }
    void OnDatagram(DatagramWatcher watcher) { watcher_ = std::move(watcher); }
    // Each datagram dropped for its length (over 8192 bytes), who sent it and how long it was.
    void OnOversized(OversizeWatcher watcher) { endpoint_.SetOversizeWatcher(std::move(watcher)); }
    // Each datagram sent that the kernel learns could not be delivered, and who said so.
    void OnDeliveryError(DeliveryErrorWatcher watcher) {
        endpoint_.SetDeliveryErrorWatcher(std::move(watcher));
    }

    // Where every search goes besides the broadcast, from the next search (or AddTargets) on.
    void SetTargets(std::vector<SearchTarget> targets) { targets_ = std::move(targets); }
    const std::vector<SearchTarget>& Targets() const { return targets_; }

    // A new search: a new scan token, the SCAN out of every interface (unless broadcast is false) at
    // listenPort, and to every address of the targets, a range swept at a pace a small router keeps up
    // with and, on the own subnet, in waves the kernel can hold; then the copies while it listens, to the
    // targets only where no answer came from. Throws SocketError when the endpoint cannot bind, or when
    // not one destination of a first pass that ends within Start could be sent (else OnSearchFailed).
    void Start(std::chrono::milliseconds listening, bool broadcast = true,
               std::uint32_t listenPort = protocol::ProtocolPort);
    // Adds targets to the search under way, with its token, and sends to them at once; the copies
    // start over for listening. Without a search under way, starts one.
    void AddTargets(std::vector<SearchTarget> targets, std::chrono::milliseconds listening);
    // The copies start over for a search that listens that long from now.
    void RestartCopies(std::chrono::milliseconds listening) { repeats_.Start(listening); }
    // No more copies; what is left of the first pass still goes, so every address is asked once.
    void StopCopies();
    bool Repeating() const { return repeats_.Running() || !plan_.Empty(); }
    // Whether some of the search's first pass has still to go out, and how many destinations.
    bool SweepingFirstPass() const { return plan_.FirstPassLeft() > 0; }
    std::size_t FirstPassLeft() const { return plan_.FirstPassLeft(); }
    // Sends what of the copies and the sweep is due by now: a wait that holds every timer calls this as
    // it goes.
    void SendDue();

    // New detail token, the listener, and a GET to the device at deviceIndex of the table, out of the
    // link its answer came in on; its answer is applied to that device only while it is the view's
    // selected one. beforeSend runs just before the request leaves. The address is the query's own copy:
    // answers handed over while the listener reopens may grow the table under any reference into it.
    void QueryDetails(int deviceIndex, std::string address, std::uint32_t port = protocol::ProtocolPort,
                      const std::function<void()>& beforeSend = {});
    // The table was emptied: a late detail answer has no device to go to.
    void Forget() { detailTarget_ = -1; }

    // While the front end holds the endpoint's delivery (the Refresh wait), reads what has arrived into
    // the session's own queue, so that a late device's answer is not lost when junk fills the kernel's
    // queue. Each datagram is checked and traced as it is read; only the answers that list a device not
    // yet listed or queued, and the answers to the GET, are kept, at most HeldAnswersKept of them.
    void TakeInHeld();
    // Hands the kept answers to the table in their order of arrival, before anything the endpoint
    // delivers: at once when called, and first thing when the next datagram is delivered.
    void DeliverHeld();
    std::size_t HeldAnswers() const { return held_.size(); }
    static constexpr std::size_t HeldAnswersKept = 4096;

    // How many unicast SCANs the latest search has sent, copies included.
    std::size_t UnicastsSent() const { return unicasts_; }
    // The target addresses that have answered the latest search.
    bool Answered(Ipv4 address) const { return answeredFrom_.count(address) > 0; }
    Clock& TheClock() { return clock_; }
    SendingSequences& Sequences() { return sequences_; }

    // The most unicast SCANs sent in one go, and the pause between two such goes: a /24 leaves in about
    // an eighth of a second, a /20 in two.
    static constexpr std::size_t SweepBatch = 8;
    static constexpr std::chrono::milliseconds SweepPause{4};
    // What one datagram awaiting ARP costs the send buffer, with room to spare (about 830 bytes measured),
    // and the room kept free for the GET and the broadcasts.
    static constexpr std::size_t BytesPerUnresolved = 1024;
    static constexpr std::size_t UnresolvedHeadroom = 16;

  private:
    void Read(const std::string& datagram, const Binding& binding, const Sender& sender);
    // The checks and the trace of one datagram, told to the watcher.
    protocol::IntakeCheck Intake(const std::string& datagram, const Binding& binding, const Sender& sender);
    // An accepted answer into the table, told to the answer handler.
    void Apply(const protocol::IntakeCheck& check, const Sender& sender);
    void KeepHeld(const std::string& datagram, const Binding& binding, const Sender& sender);
    // Plans the broadcasts and the targets' addresses (those that have not answered, for a copy).
    void PlanBroadcasts(bool firstPass);
    void PlanTargets(const std::vector<SearchTarget>& targets, bool firstPass);
    // Sends what is due by now and sets the alarm for the rest; a first pass that ended with nothing
    // sent fails the search.
    void SendPlanned();
    DestinationPlan::Outcome SendOne(const DestinationPlan::Destination& destination, bool lastTry);
    // The plan's pace for this endpoint and these links.
    DestinationPlan::Pace PaceNow() const;
    void SendCopy();

    Endpoint& endpoint_;
    model::TraceLog& memo_;
    model::DeviceTable& devices_;
    protocol::ReplyView& view_;
    Clock& clock_;
    SendingSequences sequences_;
    ScanRepeats repeats_;
    std::unique_ptr<Clock::Alarm> sweepAlarm_;
    std::string ownScanToken_;
    std::string ownDetailToken_;
    std::string* scanToken_ = &ownScanToken_;
    std::string* detailToken_ = &ownDetailToken_;
    bool unsentTokensMatch_ = false;
    AnswerHandler answered_;
    DatagramWatcher watcher_;
    std::vector<SearchTarget> targets_;
    LinkView links_;
    std::vector<Ipv4Interface> interfaces_;  // as the search began
    DestinationPlan plan_;
    std::optional<SocketError> firstError_;  // of the first pass
    bool firstPassJudged_ = true;
    bool starting_ = false;
    std::function<void(const SocketError&)> searchFailed_;
    std::set<Ipv4> answeredFrom_;
    struct HeldAnswer {
        protocol::IntakeCheck check;
        Sender sender;
    };
    std::deque<HeldAnswer> held_;
    std::set<std::string> heldDevices_;  // name and address of each device a held answer lists
    bool deliveringHeld_ = false;
    std::size_t unicasts_ = 0;
    bool searching_ = false;
    int detailTarget_ = -1;
};

}  // namespace corvane::net
