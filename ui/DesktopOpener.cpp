#include "ui/DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace corvane::ui {

void OpenWithDesktop(const QString& address) {
    // Qt's opener would hand xdg-open the URL re-written (lower-cased, escapes decoded); the
    // address goes to it unchanged instead, as a program argument, with no shell in between.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        QProcess::startDetached(opener, {address});
        return;
    }
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

}  // namespace corvane::ui
