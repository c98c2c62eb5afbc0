#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace corvane::net {

// What came of handing a share address to the desktop.
struct ShareOpening {
    bool opened = false;
    // The opener that took it: "the file manager service", "gio open" or "xdg-open"; empty when none did.
    QString opener;
    // One line for each opener tried, in order: "gio open: exit status 2: <its first line of output>",
    // "xdg-open: not installed", "the file manager service: took it".
    QStringList tries;
};

// How long an opener may take to take the address. A launcher still running after this is taken to
// have opened it (xdg-open without a desktop runs the file manager itself) and is left running.
constexpr std::chrono::milliseconds ShareOpenerTime{10000};

// Opens a share address (see ShareAddress) in the desktop's file manager, asynchronously, and calls
// done with what came of it, on context's thread; never when context is destroyed first.
//
// In order, until one takes it: org.freedesktop.FileManager1.ShowFolders([address]) on the session
// bus; `gio open ADDRESS`; `xdg-open ADDRESS`. Each launcher is found on PATH and started directly,
// with the address as its only argument after the verb: no shell ever reads it. One that cannot start,
// answers with an error or exits with a status other than 0 passes it to the next.
void OpenShare(const QString& address, QObject* context, std::function<void(const ShareOpening&)> done,
               std::chrono::milliseconds openerTime = ShareOpenerTime);

// The same, waiting for the outcome in an event loop of its own (for corvane-cli). Both need a
// QCoreApplication.
ShareOpening OpenShareAndWait(const QString& address, std::chrono::milliseconds openerTime = ShareOpenerTime);

// Hands any address (a management page) to `xdg-open ADDRESS` alone, started as above, and calls done
// with what came of it, as OpenShare does: its exit status, or that it could not start or was still
// running after openerTime.
void OpenWithXdgOpen(const QString& address, QObject* context, std::function<void(const ShareOpening&)> done,
                     std::chrono::milliseconds openerTime = ShareOpenerTime);

// The same, waiting for the outcome in an event loop of its own (for corvane-cli).
ShareOpening OpenWithXdgOpenAndWait(const QString& address,
                                    std::chrono::milliseconds openerTime = ShareOpenerTime);

}  // namespace corvane::net
