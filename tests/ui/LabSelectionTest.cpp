// The window with the real endpoint in the network lab, against devsim: selecting a device sends its
// GET to the device's own address with a fresh token, and its answer, its silence or its missing
// folders show as they would to a user.
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "FakeMessageBoxes.h"
#include "FolderRows.h"
#include "UserInput.h"
#include "net/UdpEndpoint.h"
#include "support/InsideTheLab.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"

using corvane::testing::FakeMessageBoxes;
using corvane::testing::FolderRows;

namespace {

constexpr int Timeout = 10000;

// devsim's log: one line per datagram it received.
bool DevsimReceived(const std::string& line) {
    std::ifstream log(std::getenv("LAB_DEVSIM_LOG"));
    for (std::string logged; std::getline(log, logged);) {
        if (logged.find(line) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The window over the lab's network, shown, activated and listing devsim's three devices.
struct LabWindow {
    LabWindow() {
        window.show();
        ready = QTest::qWaitForWindowActive(&window) &&
                QTest::qWaitFor([this] { return window.List_Device->count() == 3; }, Timeout);
    }

    int DatagramsTraced() const {
        const auto& lines = window.Memo1.Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), "=======New Record======="));
    }

    void ClickDevice(const QString& name) {
        const QList<QListWidgetItem*> items = window.List_Device->findItems(name, Qt::MatchExactly);
        corvane::testing::ClickInList(window.List_Device,
                                      items.isEmpty() ? -1 : window.List_Device->row(items[0]));
    }

    corvane::net::UdpEndpoint endpoint;
    FakeMessageBoxes boxes;
    corvane::ui::TfrmMain window{endpoint, boxes};
    bool ready = false;
};

}  // namespace

class LabSelectionTest : public QObject {
    Q_OBJECT
  private slots:
    void aSelectedDeviceShowsItsDetailsAndFolders() {
        LabWindow lab;
        QVERIFY(lab.ready);
        corvane::ui::TfrmMain& window = lab.window;

        lab.ClickDevice(QStringLiteral("Storage-1"));

        QVERIFY(window.DetailToken != window.ScanToken);
        QTRY_VERIFY_WITH_TIMEOUT(DevsimReceived(":6666 to 10.66.1.20 GET " + window.DetailToken), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(
            FolderRows(window.UsbList),
            (QStringList{"Public|931.5 GB|512.0 GB", "Media|931.5 GB|402.3 GB", "Backup|1.8 TB|1.1 TB"}),
            Timeout);
        QCOMPARE(window.Edt_LAN_IP->text(), QStringLiteral("10.66.1.20"));
        QCOMPARE(window.Edt_LAN_MAC->text(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(window.Edt_WAN_IP->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(window.Edt_WAN_MAC->text(), QStringLiteral("00:11:22:33:44:56"));
        QVERIFY(window.JvProgressBar1->isHidden());
        QVERIFY(window.Btn_Access->isEnabled());
        QVERIFY(lab.boxes.shown.empty());
    }

    void aDeviceWhoseDiskIsNotSetUpGivesTheNotice() {
        LabWindow lab;
        QVERIFY(lab.ready);

        lab.ClickDevice(QStringLiteral("New-Box"));

        QTRY_COMPARE_WITH_TIMEOUT(lab.boxes.shown.size(), std::size_t{1}, Timeout);
        QCOMPARE(lab.boxes.shown[0].kind, FakeMessageBoxes::Kind::Plain);
        QCOMPARE(lab.boxes.shown[0].text, QStringLiteral("HDD is not initialized"));
        QCOMPARE(lab.window.Edt_LAN_IP->text(), QStringLiteral("10.66.1.40"));
        QCOMPARE(lab.window.UsbList->rowCount(), 0);
    }

    void aSilentDeviceIsGivenUp() {
        LabWindow lab;
        QVERIFY(lab.ready);
        corvane::ui::TfrmMain& window = lab.window;
        window.SetDetailTickInterval(std::chrono::milliseconds(10));

        lab.ClickDevice(QStringLiteral("Quiet-Box"));

        QTRY_VERIFY_WITH_TIMEOUT(DevsimReceived(":6666 to 10.66.2.50 GET " + window.DetailToken), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(window.JvProgressBar1->isHidden(), Timeout);
        QCOMPARE(window.TickCount, 41);
        QVERIFY(window.List_Device->isEnabled());
        QVERIFY(!window.Btn_Access->isEnabled());
        QVERIFY(window.Edt_LAN_IP->text().isEmpty());
        QVERIFY(lab.boxes.shown.empty());
    }
};

int main(int argc, char** argv) {
    if (!corvane::testing::InsideTheLab() || std::getenv("LAB_DEVSIM_LOG") == nullptr) {
        std::fprintf(stderr, "skipped: this test broadcasts; run it through tests/lab/lab.sh with devsim\n");
        return 77;
    }
    QApplication application(argc, argv);
    LabSelectionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabSelectionTest.moc"
