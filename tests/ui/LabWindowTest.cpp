// The window with the real endpoint in the network lab, against devsim's sample devices: the first scan
// lists them, and Refresh lists them again after forgetting them; a port held by another program is
// told with its holder.
#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <string>

#include "FakeMessageBoxes.h"
#include "net/UdpEndpoint.h"
#include "support/InsideTheLab.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"

namespace {

// An upper limit in milliseconds: the QTRY macros go on as soon as their condition holds.
constexpr int Timeout = 10000;
const QStringList SampleDevices = {QStringLiteral("Storage-1"), QStringLiteral("书房存储"),
                                   QStringLiteral("New-Box")};

QStringList Listed(const QListWidget* list) {
    QStringList names;
    for (int row = 0; row < list->count(); ++row) {
        names << list->item(row)->text();
    }
    // Replies may arrive in any order, so the names are compared sorted. Duplicates are kept, so a
    // device listed twice fails the test.
    names.sort();
    return names;
}

}  // namespace

class LabWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void theWindowFindsTheDevicesAtStartAndOnRefresh() {
        corvane::net::UdpEndpoint endpoint;
        corvane::testing::FakeMessageBoxes boxes;
        corvane::ui::TfrmMain window(endpoint, boxes);
        window.SetRefreshStepDelay(std::chrono::milliseconds(10));
        QStringList expected = SampleDevices;
        expected.sort();

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE_WITH_TIMEOUT(Listed(window.List_Device), expected, Timeout);
        QCOMPARE(window.Devices.Count(), std::size_t{3});
        // A copy, because Refresh puts a new token in its place.
        const std::string firstScan = window.ScanToken;

        // A device that does not answer any more is forgotten.
        window.List_Device->addItem(QStringLiteral("Gone"));
        // Entered in both the list and Devices, as both have to be emptied by Refresh. With four
        // names listed, the comparison after the click cannot pass on the old contents.
        window.Devices.Append("Gone", "10.66.3.99");

        window.Btn_Refresh->click();

        // Checked without waiting: the new token must be in place by the time click() returns.
        QVERIFY(window.ScanToken != firstScan);
        QTRY_COMPARE_WITH_TIMEOUT(Listed(window.List_Device), expected, Timeout);
        QCOMPARE(window.Devices.Count(), std::size_t{3});
        QVERIFY(boxes.shown.empty());
    }

    // The error names the port and the program that holds it, as corvane-cli does, and with no device
    // listed Access via web stays off.
    void aPortHeldByAnotherProgramIsToldWithItsHolder() {
        QProcess holder;
        holder.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import socket, sys\n"
                                                  "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                                  "s.bind(('0.0.0.0', 6666))\n"
                                                  "print('ready', flush=True)\n"
                                                  "sys.stdin.read()\n")});
        // The line may come in more than one read.
        QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), Timeout);
        QCOMPARE(holder.readLine(), QByteArray("ready\n"));
        corvane::net::UdpEndpoint endpoint;
        corvane::testing::FakeMessageBoxes boxes;
        corvane::ui::TfrmMain window(endpoint, boxes);

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), std::size_t{1}, Timeout);
        QCOMPARE(boxes.shown[0].kind, corvane::testing::FakeMessageBoxes::Kind::Error);
        QCOMPARE(
            boxes.shown[0].text,
            QStringLiteral("Could not bind socket. Address and port are already in use.\n"
                           "UDP port 6666 is in use by python3 (pid %1): end it, or run corvane-cli doctor.")
                .arg(holder.processId()));
        QVERIFY(window.ActivatedFlag.isEmpty());
        QVERIFY(!window.Btn_Access->isEnabled());
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(Timeout));
    }
};

int main(int argc, char** argv) {
    // Leaves before the application or an endpoint exists, so nothing is broadcast outside the
    // lab.
    if (!corvane::testing::InsideTheLab()) {
        std::fprintf(stderr, "skipped: this test broadcasts; run it through tests/lab/lab.sh\n");
        return 77;
    }
    QApplication application(argc, argv);
    LabWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabWindowTest.moc"
