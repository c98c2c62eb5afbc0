#include "ui/DesktopOpener.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace corvane::ui {

void OpenWithDesktop(const QString& address, QObject* context,
                     std::function<void(const net::ShareOpening&)> done) {
    // Qt's opener would hand xdg-open the URL re-written (lower-cased, escapes decoded); the
    // address goes to it unchanged instead, as a program argument, with no shell in between.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        net::OpenWithXdgOpen(address, context, std::move(done));
        return;
    }
    net::ShareOpening outcome;
    outcome.opened = QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
    outcome.opener = outcome.opened ? QStringLiteral("the desktop's URL handler") : QString();
    QTimer::singleShot(0, context, [done = std::move(done), outcome] { done(outcome); });
}

}  // namespace corvane::ui
