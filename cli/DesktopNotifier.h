#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <vector>

#include "cli/DeviceWatch.h"
#include "net/LocalAddresses.h"

namespace corvane::cli {

// Shows a line of text as a desktop notification (org.freedesktop.Notifications on the session bus).
// Where there is no bus, or nobody serves notifications on it, one warning goes to standard error and
// every later notification is left out: what the notification would tell is in the terminal anyway.
class DesktopNotifier {
  public:
    DesktopNotifier();

    // Sent without waiting for the answer, so a slow notification server never holds up the output.
    void Show(const QString& summary, const QString& body);

  private:
    void GiveUp(const QString& reason);

    QDBusConnection bus_;
    bool working_ = true;
    QObject answers_;  // holds the calls under way; going, it takes them and their handlers with it
};

// The notification of one event of watch: "Storage-1 added" over "10.66.1.20 on eth0", with what a
// changed device was before.
void Notify(DesktopNotifier& notifier, const WatchEvent& event, const std::vector<net::Ipv4Interface>& up);

}  // namespace corvane::cli
