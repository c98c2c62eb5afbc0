#include "cli/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <cstdio>

#include "cli/output/Terminal.h"

namespace corvane::cli {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// The icon's name in the theme, as installed, and the desktop entry's.
const QString DesktopEntry = QStringLiteral("org.corvane.corvane");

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
    // Application name, no notification to replace, the icon, the texts, no actions, the desktop entry
    // (which servers take the icon and the name from), and the server's own time on screen. The body may
    // carry markup, so what a device sent is escaped for it.
    const QVariantMap hints = {{QStringLiteral("desktop-entry"), DesktopEntry}};
    call << QStringLiteral("corvane-cli") << 0U << DesktopEntry << summary << body.toHtmlEscaped()
         << QStringList() << hints << -1;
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
