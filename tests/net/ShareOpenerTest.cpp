// Which opener a share address reaches, and exactly what it is handed: a file manager service on this
// test's own session bus records its calls, and stand-in launchers first on PATH write down their
// arguments. Runs under dbus-run-session with a bus that starts no service.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "net/ShareOpener.h"

namespace {

const QString Address = QStringLiteral("smb://10.66.1.2/%E5%85%B1%E4%BA%AB%20%231%3F;$(id)'`");

enum class Service { Absent, TakesIt, Refuses };

// org.freedesktop.FileManager1 as the common file managers offer it, on a connection of its own.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    bool refuse = false;
    QList<QStringList> shown;

  public slots:
    Q_SCRIPTABLE void ShowFolders(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown << uris;
        if (refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show it"));
        }
    }
};

}  // namespace

class ShareOpenerTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(serviceBus_.isConnected());
        QVERIFY(serviceBus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager_,
                                           QDBusConnection::ExportScriptableSlots));
    }

    void reachesTheFirstOpenerThatTakesIt_data() {
        QTest::addColumn<Service>("service");
        QTest::addColumn<int>("gio");  // its exit status; -1: not installed
        QTest::addColumn<int>("xdgOpen");
        QTest::addColumn<QString>("opener");  // empty: none
        QTest::addColumn<QStringList>("tries");
        const QString noService = QStringLiteral(
            "the file manager service: org.freedesktop.DBus.Error.ServiceUnknown: The name "
            "org.freedesktop.FileManager1 was not provided by any .service files");
        QTest::newRow("the file manager service takes it")
            << Service::TakesIt << 0 << 0 << "the file manager service"
            << QStringList{"the file manager service: took it"};
        QTest::newRow("a service that answers with an error passes it to gio")
            << Service::Refuses << 0 << 0 << "gio open"
            << QStringList{"the file manager service: org.freedesktop.DBus.Error.Failed: cannot show it",
                           "gio open: exit status 0"};
        QTest::newRow("without the service, gio open")
            << Service::Absent << 0 << 0 << "gio open" << QStringList{noService, "gio open: exit status 0"};
        QTest::newRow("gio that fails passes it to xdg-open")
            << Service::Absent << 4 << 0 << "xdg-open"
            << QStringList{noService, "gio open: exit status 4", "xdg-open: exit status 0"};
        QTest::newRow("without gio, xdg-open")
            << Service::Absent << -1 << 0 << "xdg-open"
            << QStringList{noService, "gio open: not installed", "xdg-open: exit status 0"};
        QTest::newRow("none can open it")
            << Service::Absent << 2 << 3 << ""
            << QStringList{noService, "gio open: exit status 2", "xdg-open: exit status 3"};
        QTest::newRow("none is there")
            << Service::Absent << -1 << -1 << ""
            << QStringList{noService, "gio open: not installed", "xdg-open: not installed"};
    }
    void reachesTheFirstOpenerThatTakesIt() {
        QFETCH(Service, service);
        QFETCH(int, gio);
        QFETCH(int, xdgOpen);
        QFETCH(QString, opener);
        QFETCH(QStringList, tries);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        WriteLauncher(bin, QStringLiteral("gio"), gio);
        WriteLauncher(bin, QStringLiteral("xdg-open"), xdgOpen);
        qputenv("PATH", bin.path().toLocal8Bit());
        fileManager_.shown.clear();
        fileManager_.refuse = service == Service::Refuses;
        const QString name = QStringLiteral("org.freedesktop.FileManager1");
        if (service == Service::Absent) {
            serviceBus_.unregisterService(name);
        } else {
            QVERIFY(serviceBus_.registerService(name));
        }

        const corvane::net::ShareOpening opening = corvane::net::OpenShareAndWait(Address);

        QCOMPARE(opening.tries, tries);
        QCOMPARE(opening.opened, !opener.isEmpty());
        QCOMPARE(opening.opener, opener);
        const QList<QStringList> shown = {QStringList{Address}};
        QCOMPARE(fileManager_.shown, service == Service::Absent ? QList<QStringList>{} : shown);
        const bool gioAsked = opening.tries.join('\n').contains(QStringLiteral("gio open: exit"));
        const bool xdgOpenAsked = opening.tries.join('\n').contains(QStringLiteral("xdg-open: exit"));
        QCOMPARE(Received(bin, QStringLiteral("gio")),
                 gioAsked ? QByteArray("open\0", 5) + Address.toUtf8() + '\0' : QByteArray());
        QCOMPARE(Received(bin, QStringLiteral("xdg-open")),
                 xdgOpenAsked ? Address.toUtf8() + '\0' : QByteArray());
    }

    // A launcher that runs the file manager itself has taken the address; it is left running.
    void aLauncherStillRunningHasOpenedIt() {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString release = bin.filePath(QStringLiteral("release"));
        QVERIFY(QProcess::execute(QStringLiteral("/usr/bin/mkfifo"), {release}) == 0);
        QFile gio(bin.filePath(QStringLiteral("gio")));
        QVERIFY(gio.open(QIODevice::WriteOnly));
        gio.write("#!/bin/sh\nread line < \"$(/usr/bin/dirname \"$0\")/release\"\n");
        gio.close();
        QVERIFY(gio.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", bin.path().toLocal8Bit());
        serviceBus_.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));

        const corvane::net::ShareOpening opening =
            corvane::net::OpenShareAndWait(Address, std::chrono::milliseconds(100));

        QVERIFY(opening.opened);
        QCOMPARE(opening.opener, QStringLiteral("gio open"));
        QCOMPARE(opening.tries.last(), QStringLiteral("gio open: still running after 0.1 s, left running"));
        QFile releasing(release);
        QVERIFY(releasing.open(QIODevice::WriteOnly));
        releasing.write("go\n");
    }

  private:
    // A stand-in that writes its arguments, each ended by NUL, and exits with status; none when -1.
    static void WriteLauncher(const QTemporaryDir& bin, const QString& name, int status) {
        if (status < 0) {
            return;
        }
        QFile file(bin.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n"
                                  "exit %1\n")
                       .arg(status)
                       .toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    static QByteArray Received(const QTemporaryDir& bin, const QString& name) {
        QFile file(bin.filePath(name + QStringLiteral(".args")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QDBusConnection serviceBus_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    FakeFileManager fileManager_;
};

QTEST_GUILESS_MAIN(ShareOpenerTest)
#include "ShareOpenerTest.moc"
