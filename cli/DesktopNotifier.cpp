#include "cli/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <cstdio>

#include "cli/Interfaces.h"
#include "cli/output/Terminal.h"

namespace corvane::cli {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

DesktopNotifier::DesktopNotifier() : bus_(QDBusConnection::sessionBus()) {
    if (!bus_.isConnected()) {
        GiveUp(bus_.lastError().message().isEmpty() ? QStringLiteral("there is no session bus")
                                                    : bus_.lastError().message());
    }
}

void DesktopNotifier::Show(const QString& summary, const QString& body) {
    if (!working_) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // Application name, no notification to replace, no icon, the texts, no actions, no hints, and the
    // server's own time on screen. The body may carry markup, so what a device sent is escaped for it.
    call << QStringLiteral("corvane-cli") << 0U << QString() << summary << body.toHtmlEscaped()
         << QStringList() << QVariantMap() << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), &answers_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &answers_,
                     [this](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<unsigned> reply = *finished;
                         if (reply.isError()) {
                             GiveUp(reply.error().message());
                         }
                         finished->deleteLater();
                     });
}

void Notify(DesktopNotifier& notifier, const WatchEvent& event, const std::vector<net::Ipv4Interface>& up) {
    const ReachedThrough through = InterfaceTowards(event.device.Address, up);
    QString body = ShownDeviceText(event.device.Address);
    if (!through.interfaceName.isEmpty()) {
        body += QStringLiteral(" on ") + through.interfaceName;
    }
    if (event.previous) {
        body += QStringLiteral(" (was %1 at %2)")
                    .arg(ShownDeviceText(event.previous->Name), ShownDeviceText(event.previous->Address));
    }
    notifier.Show(ShownDeviceText(event.device.Name) + QLatin1Char(' ') +
                      QString::fromLatin1(WatchEventName(event.kind)),
                  body);
}

void DesktopNotifier::GiveUp(const QString& reason) {
    if (!working_) {
        return;
    }
    working_ = false;
    Write(stderr,
          QStringLiteral("corvane-cli: warning: no desktop notifications (%1); the events go on here.\n")
              .arg(reason));
}

}  // namespace corvane::cli
