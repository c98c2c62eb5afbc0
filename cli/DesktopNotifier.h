#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace corvane::cli {

// Shows a line of text as a desktop notification (org.freedesktop.Notifications on the session bus), with
// the program's icon and desktop entry (org.corvane.corvane), as the window's taskbar entry has them.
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

}  // namespace corvane::cli
