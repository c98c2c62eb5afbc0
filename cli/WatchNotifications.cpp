#include "cli/WatchNotifications.h"

#include "cli/Interfaces.h"
#include "cli/output/Terminal.h"

namespace corvane::cli {

WatchNotifications::WatchNotifications(Show show, std::vector<net::Ipv4Interface> up)
    : show_(std::move(show)), up_(std::move(up)) {}

void WatchNotifications::Tell(const WatchEvent& event) {
    if (!summarised_) {
        held_.push_back(event);
        return;
    }
    // "Storage-1 added" over "10.66.1.20 on eth0", with what a changed device was before.
    const ReachedThrough through = ArrivalOf(event.device, up_);
    QString body = ShownDeviceText(event.device.Address);
    if (!through.interfaceName.isEmpty()) {
        body += QStringLiteral(" on ") + through.interfaceName;
    }
    if (event.previous) {
        body += QStringLiteral(" (was %1 at %2)")
                    .arg(ShownDeviceText(event.previous->Name), ShownDeviceText(event.previous->Address));
    }
    show_(ShownDeviceText(event.device.Name) + QLatin1Char(' ') +
              QString::fromLatin1(WatchEventName(event.kind)),
          body);
}

void WatchNotifications::Summarise() {
    if (summarised_) {
        return;
    }
    summarised_ = true;
    // Before the summary only devices appear: every device of the first search is new to the watch.
    QStringList names;
    for (const WatchEvent& event : held_) {
        if (names.size() < static_cast<qsizetype>(NamesListed)) {
            names.append(event.device.Name.empty() ? ShownDeviceText(event.device.Address)
                                                   : ShownDeviceText(event.device.Name));
        }
    }
    const std::size_t found = held_.size();
    held_.clear();
    if (found == 0) {
        show_(QStringLiteral("Watching: no device answered yet"),
              QStringLiteral("Each device that appears is shown as it comes."));
        return;
    }
    QString body = names.join(QStringLiteral(", "));
    if (found > NamesListed) {
        body += QStringLiteral(" and %1 more").arg(found - NamesListed);
    }
    show_(QStringLiteral("Watching: %1 %2 found").arg(found).arg(found == 1 ? "device" : "devices"), body);
}

}  // namespace corvane::cli
