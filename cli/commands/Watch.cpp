// corvane-cli watch: a search again and again, telling each device that appears, changes or leaves.
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <set>

#include "cli/DesktopNotifier.h"
#include "cli/DeviceMemory.h"
#include "cli/DeviceWatch.h"
#include "cli/ExitStatus.h"
#include "cli/Interfaces.h"
#include "cli/RememberedTargets.h"
#include "cli/Search.h"
#include "cli/StopSignal.h"
#include "cli/TargetRules.h"
#include "cli/WatchNotifications.h"
#include "cli/commands/Command.h"
#include "cli/output/Json.h"
#include "cli/output/Tables.h"
#include "cli/output/Terminal.h"
#include "net/LocalAddresses.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli {
namespace {

constexpr std::chrono::milliseconds DefaultInterval{10000};

class EventPrinter {
  public:
    EventPrinter(bool json, std::vector<net::Ipv4Interface> up) : json_(json), up_(std::move(up)) {}
    // The interfaces as the latest round read them.
    void SetInterfaces(std::vector<net::Ipv4Interface> up) { up_ = std::move(up); }

    void Print(const WatchEvent& event) {
        const QDateTime now = QDateTime::currentDateTime();
        const ReachedThrough through = ArrivalOf(event.device, up_);
        if (json_) {
            Write(stdout, WatchEventJson(event, now, through).Line() + '\n');
            return;
        }
        if (!headed_) {
            headed_ = true;
            Write(stdout, painter_.Paint(WatchRow(QStringLiteral("TIME"), QStringLiteral("EVENT"),
                                                  QStringLiteral("ADDRESS"), QStringLiteral("INTERFACE"),
                                                  QStringLiteral("NAME")),
                                         Tone::Heading) +
                              '\n');
        }
        QString name = ShownDeviceText(event.device.Name);
        if (event.previous) {
            name += QStringLiteral(" (was %1 at %2)")
                        .arg(ShownDeviceText(event.previous->Name), ShownDeviceText(event.previous->Address));
        }
        Write(stdout,
              WatchRow(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       QString::fromLatin1(WatchEventName(event.kind)), ShownDeviceText(event.device.Address),
                       through.interfaceName.isEmpty() ? QStringLiteral("-") : through.interfaceName, name) +
                  '\n');
    }

  private:
    bool json_;
    std::vector<net::Ipv4Interface> up_;
    Painter painter_{stdout};
    bool headed_ = false;
};

}  // namespace

void DeclareWatch(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Searches again every interval and prints a line, with the time, when a device "
                       "appears, changes its name or address, or stops answering (two searches in a row). "
                       "Runs until interrupted (Ctrl+C, SIGTERM)."));
    parser.addOption({QStringLiteral("interval"),
                      QStringLiteral("Search every SECONDS (default 10, at least 1)."),
                      QStringLiteral("SECONDS")});
    parser.addOption(
        {QStringLiteral("json"), QStringLiteral("Print one JSON object a line for each event.")});
    parser.addOption({QStringLiteral("interface"),
                      QStringLiteral("Search only out of interface NAME; may be given again."),
                      QStringLiteral("NAME")});
    DeclareTargets(parser);
    DeclareNoRemembered(parser);
    parser.addOption({QStringLiteral("notify"),
                      QStringLiteral("Show the events as desktop notifications as well: the devices of the "
                                     "first seconds in one, then each event on its own.")});
}

int RunWatch(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("watch takes no argument: " + Quoted(parser.positionalArguments().front()));
    }
    // A search needs a second for its copies and their answers.
    const std::chrono::milliseconds interval =
        SecondsOption(parser, QStringLiteral("interval"), DefaultInterval, 1);
    const QStringList interfaces = parser.values(QStringLiteral("interface"));
    const std::vector<net::SearchTarget> targets = TargetsOption(parser);
    std::vector<net::Ipv4Interface> up = net::GetLocalIPv4Interfaces();
    // The names are checked once, at the start; then each search reads their addresses anew, so that a
    // renumbered interface is searched at its new address.
    if (!interfaces.isEmpty()) {
        InterfaceAddresses(interfaces, up);  // a wrong name is told before anything is sent
    }
    const net::AddressLister addresses =
        interfaces.isEmpty() ? net::AddressLister() : CurrentInterfaceAddresses(interfaces);

    StopOnSignal stop;
    EventPrinter printer(parser.isSet(QStringLiteral("json")), up);
    const std::unique_ptr<DesktopNotifier> notifier =
        parser.isSet(QStringLiteral("notify")) ? std::make_unique<DesktopNotifier>() : nullptr;
    std::optional<WatchNotifications> notifications;
    // The devices of the first moments are summed up once, as long as a scan listens, at most an interval.
    QTimer summary;
    if (notifier) {
        notifications.emplace(
            [&notifier](const QString& text, const QString& body) { notifier->Show(text, body); }, up);
        summary.setSingleShot(true);
        QObject::connect(&summary, &QTimer::timeout, [&notifications] { notifications->Summarise(); });
        summary.start(std::min(interval, DefaultSearchTime));
    }
    DeviceWatch watch;
    // Output that is lost cannot be trusted: as scan does, the watch ends at the first write that fails,
    // and main tells it with status 4.
    const auto tell = [&](const WatchEvent& event) {
        printer.Print(event);
        if (StandardOutputFailure() != 0) {
            stop.Stop();
            return;
        }
        if (notifications) {
            notifications->Tell(event);
        }
    };
    net::UdpEndpoint endpoint;
    DeviceMemory memory;
    // Each interface that cannot send, and each way a whole search fails, is told once.
    std::set<std::string> told;
    bool first = true;
    while (!stop.Stopped()) {
        // Interfaces come, go and are renumbered while a watch runs: each round reads them anew.
        if (!first) {
            up = net::GetLocalIPv4Interfaces();
            printer.SetInterfaces(up);
        }
        Search search(endpoint, addresses, [&told](const net::SendFailure& failure) {
            if (told.insert(failure.source + ' ' + failure.interfaceName).second) {
                WarnOfSendFailure(failure);
            }
        });
        if (!interfaces.isEmpty()) {
            search.SearchOnlyOutOf(InterfaceNames(interfaces));
        }
        // A round lasts as long as its sweep needs, so every address is asked every round; told once.
        search.OnLongSweep([&told](std::size_t left, std::chrono::milliseconds time) {
            if (told.insert("long sweep").second) {
                WarnOfLongSweep(left, time);
            }
        });
        const auto failed = [&](const net::SocketError& error) {
            // The first search shows whether watching can work at all; later ones may meet a network
            // that is down for a while, and their devices go as they stop answering.
            if (first) {
                throw error;
            }
            const std::string text = error.what();
            if (told.insert(text).second) {
                Write(stderr,
                      QStringLiteral("corvane-cli: warning: a search failed: %1\n").arg(ErrorLine(text)));
            }
        };
        watch.BeginSearch();
        // A device found beyond a router by one search is asked at its address by the next.
        const SearchGoal goal = SearchGoalOf(targets, parser, memory);
        try {
            // A named interface without an address this round (DHCP renewing it) is not searched: the
            // listener's own broadcast would leave by the default route, out of another interface.
            const bool broadcast = goal.broadcast && (interfaces.isEmpty() || !addresses().empty());
            search.Start(goal.targets, broadcast, [&](const model::TDeviceInfo& device) {
                memory.Heard(device, up, TargetFor(device.Address, goal.targets, up));
                if (const std::optional<WatchEvent> event = watch.Answered(device);
                    event && !stop.Stopped()) {
                    tell(*event);
                }
            });
        } catch (const net::SocketError& error) {
            failed(error);
        }
        try {
            search.Listen(interval);
        } catch (const net::SocketError& error) {
            failed(error);
        }
        endpoint.SetReadHandler({});
        memory.Save();
        if (first && !stop.Stopped()) {
            WarnOfUnforwardedBroadcasts(targets, search.Devices().Entries(), up);
        }
        first = false;
        if (stop.Stopped()) {
            break;  // a search cut short tells nobody gone
        }
        for (const WatchEvent& event : watch.EndSearch()) {
            if (stop.Stopped()) {
                break;
            }
            tell(event);
        }
    }
    return Done;
}

}  // namespace corvane::cli
