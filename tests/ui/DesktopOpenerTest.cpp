// The text xdg-open receives is exactly the text the window hands the desktop, and its exit status is
// the verdict the window gets, without waiting for it: a stand-in xdg-open first on PATH writes down its
// arguments, then waits for the test to give it the status to end with.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <optional>

#include "ui/DesktopOpener.h"

class DesktopOpenerTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(bin_.isValid());
        QFile opener(bin_.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // One NUL-terminated line per argument, written whole before it appears under its name; then
        // the exit status, read from a pipe that the test writes once it has seen the arguments.
        opener.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.part\" && mv \"$0.part\" "
            "\"$0.args\"\nread status < \"$0.status\"\nexit \"$status\"\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(::mkfifo(bin_.filePath(QStringLiteral("xdg-open.status")).toLocal8Bit().constData(), 0600),
                 0);
        qputenv("PATH", bin_.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }

    void theAddressIsTheOnlyArgumentAndTheExitStatusTheVerdict_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::newRow("as a URL parser would not leave it") << "HTTP://Nas.Local/A%41b" << 0;
        QTest::newRow("a non-ASCII host") << "http://书房存储/" << 0;
        QTest::newRow("what a shell would read") << "http://x/?a=1&b=$(id);'`" << 0;
        QTest::newRow("no browser to take it") << "http://10.66.1.2/" << 3;
    }
    void theAddressIsTheOnlyArgumentAndTheExitStatusTheVerdict() {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFile received(bin_.filePath(QStringLiteral("xdg-open.args")));
        received.remove();
        QObject window;
        std::optional<corvane::net::ShareOpening> verdict;

        corvane::ui::OpenWithDesktop(address, &window,
                                     [&](const corvane::net::ShareOpening& outcome) { verdict = outcome; });

        // The call has returned while the opener still runs: it waits for its status.
        QTRY_VERIFY_WITH_TIMEOUT(received.exists(), 20000);
        QVERIFY(!verdict);
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), address.toUtf8() + '\0');
        QFile statusPipe(bin_.filePath(QStringLiteral("xdg-open.status")));
        QVERIFY(statusPipe.open(QIODevice::WriteOnly));
        statusPipe.write(QByteArray::number(status) + '\n');
        statusPipe.close();

        QTRY_VERIFY_WITH_TIMEOUT(verdict.has_value(), 20000);
        QCOMPARE(verdict->opened, status == 0);
        QCOMPARE(verdict->tries, QStringList{QStringLiteral("xdg-open: exit status %1").arg(status)});
    }

  private:
    QTemporaryDir bin_;
};

QTEST_MAIN(DesktopOpenerTest)
#include "DesktopOpenerTest.moc"
