#include "net/ShareOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <array>
#include <utility>

namespace corvane::net {

namespace {

const QString FileManagerService = QStringLiteral("the file manager service");

struct Launcher {
    const char* name;     // as the report names it
    const char* program;  // found on PATH
    const char* verb;     // the argument before the address, or nullptr
};
constexpr std::array<Launcher, 2> Launchers = {
    {{"gio open", "gio", "open"}, {"xdg-open", "xdg-open", nullptr}}};

// One address on its way through the openers, one at a time. It deletes itself when done.
class Opening : public QObject {
  public:
    Opening(QString address, std::function<void(const ShareOpening&)> done, std::chrono::milliseconds time,
            QObject* context)
        : QObject(context), address_(std::move(address)), done_(std::move(done)), time_(time) {}

    // The file manager service first, or straight to the launcher at index.
    void Start(bool askFileManager, std::size_t launcher = 0) {
        if (askFileManager) {
            AskFileManager();
        } else {
            Launch(launcher);
        }
    }

  private:
    void AskFileManager() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            Tried(FileManagerService + QStringLiteral(": no session bus"));
            Launch(0);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
        call << QStringList{address_} << QString();
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(time_.count())), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QDBusPendingReply<> reply = *watcher;
            if (reply.isError()) {
                Tried(FileManagerService + QStringLiteral(": ") + reply.error().name() +
                      QStringLiteral(": ") + reply.error().message());
                Launch(0);
                return;
            }
            Tried(FileManagerService + QStringLiteral(": took it"));
            Finish(FileManagerService);
        });
    }

    void Launch(std::size_t index) {
        if (index == Launchers.size()) {
            Finish({});
            return;
        }
        const Launcher& launcher = Launchers[index];
        const QString name = QString::fromLatin1(launcher.name);
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(launcher.program));
        if (path.isEmpty()) {
            Tried(name + QStringLiteral(": not installed"));
            Launch(index + 1);
            return;
        }
        QStringList arguments;
        if (launcher.verb != nullptr) {
            arguments << QString::fromLatin1(launcher.verb);
        }
        arguments << address_;
        auto* process = new QProcess(this);
        // Its error output is the user's to read; its standard output would mix with corvane-cli's own.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        connect(process, &QProcess::errorOccurred, this,
                [this, process, name, index](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart) {
                        Tried(name + QStringLiteral(": cannot start: ") + process->errorString());
                        Launch(index + 1);
                    }
                });
        connect(process, &QProcess::finished, this,
                [this, name, index](int code, QProcess::ExitStatus status) {
                    if (status == QProcess::CrashExit) {
                        Tried(name + QStringLiteral(": ended by a signal"));
                        Launch(index + 1);
                    } else if (code != 0) {
                        Tried(name + QStringLiteral(": exit status %1").arg(code));
                        Launch(index + 1);
                    } else {
                        Tried(name + QStringLiteral(": exit status 0"));
                        Finish(name);
                    }
                });
        QTimer::singleShot(time_, process, [this, process, name] {
            if (process->state() == QProcess::NotRunning) {
                return;
            }
            Tried(name +
                  QStringLiteral(": still running after %1 s, left running").arg(time_.count() / 1000.0));
            // Let go of it: it ends in its own time, and a QProcess that is destroyed kills its program.
            process->disconnect(this);
            process->setParent(nullptr);
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
            Finish(name);
        });
        process->start(path, arguments);
    }

    void Tried(const QString& line) { result_.tries << line; }

    void Finish(const QString& opener) {
        result_.opened = !opener.isEmpty();
        result_.opener = opener;
        // Nothing of this object runs after the callback: it may destroy the context.
        const std::function<void(const ShareOpening&)> done = std::move(done_);
        const ShareOpening result = std::move(result_);
        deleteLater();
        done(result);
    }

    QString address_;
    std::function<void(const ShareOpening&)> done_;
    std::chrono::milliseconds time_;
    ShareOpening result_;
};

}  // namespace

namespace {

constexpr std::size_t XdgOpen = Launchers.size() - 1;

void StartOpening(const QString& address, QObject* context, std::function<void(const ShareOpening&)> done,
                  std::chrono::milliseconds openerTime, bool askFileManager, std::size_t launcher) {
    auto* opening = new Opening(address, std::move(done), openerTime, context);
    // Never before the call returns: the caller may set up what the callback needs after it.
    QTimer::singleShot(0, opening, [=] { opening->Start(askFileManager, launcher); });
}

ShareOpening StartAndWait(const QString& address, std::chrono::milliseconds openerTime, bool askFileManager,
                          std::size_t launcher) {
    QObject context;
    QEventLoop loop;
    ShareOpening result;
    StartOpening(
        address, &context,
        [&](const ShareOpening& outcome) {
            result = outcome;
            loop.quit();
        },
        openerTime, askFileManager, launcher);
    loop.exec();
    return result;
}

}  // namespace

void OpenShare(const QString& address, QObject* context, std::function<void(const ShareOpening&)> done,
               std::chrono::milliseconds openerTime) {
    StartOpening(address, context, std::move(done), openerTime, true, 0);
}

ShareOpening OpenShareAndWait(const QString& address, std::chrono::milliseconds openerTime) {
    return StartAndWait(address, openerTime, true, 0);
}

void OpenWithXdgOpen(const QString& address, QObject* context, std::function<void(const ShareOpening&)> done,
                     std::chrono::milliseconds openerTime) {
    StartOpening(address, context, std::move(done), openerTime, false, XdgOpen);
}

ShareOpening OpenWithXdgOpenAndWait(const QString& address, std::chrono::milliseconds openerTime) {
    return StartAndWait(address, openerTime, false, XdgOpen);
}

}  // namespace corvane::net
