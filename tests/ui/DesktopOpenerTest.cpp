// The text xdg-open receives is exactly the text the window hands the desktop: a stand-in xdg-open
// first on PATH writes down its arguments.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ui/DesktopOpener.h"

class DesktopOpenerTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(bin_.isValid());
        QFile opener(bin_.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // One NUL-terminated line per argument, written whole before it appears under its name.
        opener.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.part\" && mv \"$0.part\" "
            "\"$0.args\"\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", bin_.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }

    void theAddressIsTheOnlyArgumentAsGiven_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("as a URL parser would not leave it") << "HTTP://Nas.Local/A%41b";
        QTest::newRow("a non-ASCII host") << "http://书房存储/";
        QTest::newRow("what a shell would read") << "http://x/?a=1&b=$(id);'`";
    }
    void theAddressIsTheOnlyArgumentAsGiven() {
        QFETCH(QString, address);
        QFile received(bin_.filePath(QStringLiteral("xdg-open.args")));
        received.remove();

        corvane::ui::OpenWithDesktop(address);

        QTRY_VERIFY_WITH_TIMEOUT(received.exists(), 20000);
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), address.toUtf8() + '\0');
    }

  private:
    QTemporaryDir bin_;
};

QTEST_MAIN(DesktopOpenerTest)
#include "DesktopOpenerTest.moc"
