// The Refresh command: everything forgotten, a new scan, and the timed wait that holds the window.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "WaitDialogWatcher.h"
#include "WindowHarness.h"
#include "support/VirtualClock.h"
#include "ui/ImageButton.h"
#include "ui/ProgressDialog.h"

using corvane::testing::FakeMessageBoxes;
using corvane::testing::TestToken;
using corvane::testing::WindowHarness;

namespace {

// Looks through the visible top-level windows for the wait dialog. A dialog that still exists but
// is hidden does not count, so nullptr means that no wait is on screen.
corvane::ui::TfrmProgressBarDlg* OpenWaitDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<corvane::ui::TfrmProgressBarDlg*>(window);
            dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Runs check once the wait has begun: the wait lets posted work through for repainting, and nothing
// else, so a posted call is the test's way in.
void DuringTheWait(std::function<void()> check) {
    // Queued, so check does not run here but at the next pass of the event loop, which comes
    // inside the click that follows. The checks capture the test's locals by reference and must
    // therefore run before the test returns.
    QMetaObject::invokeMethod(qApp, std::move(check), Qt::QueuedConnection);
}

// An activated window that has found Store1 and shows its details: scan token 1, detail token 2.
struct WindowWithDetails : WindowHarness {
    // The order matters: the scan reply needs a scan, the click needs a listed device, and the
    // detail reply needs the query that the click sends.
    explicit WindowWithDetails(std::vector<std::string> localAddresses = {"10.66.1.1"})
        : WindowHarness(std::move(localAddresses)) {
        Activate();
        ReceiveScanReply("Store1", "10.66.1.2");
        ClickDevice(0);
        ReceiveDetailReply(corvane::testing::ExampleGetRecordPart());
        // Later box counts then hold only what the test itself causes.
        boxes.shown.clear();
    }
};

}  // namespace

class RefreshTest : public QObject {
    Q_OBJECT
  private slots:
    void forgetsEverythingAndScansAgain() {
        WindowWithDetails harness({"10.66.1.1", "10.66.2.1"});
        corvane::ui::TfrmMain& window = *harness.window;
        QVERIFY(window.Btn_Access->isEnabled());
        QCOMPARE(window.UsbList->rowCount(), 2);
        // Drops the first scan and the detail query from the record, so the count and the index
        // below refer to Refresh's requests alone.
        harness.endpoint.sent.clear();
        // No list can have -1 entries, so the comparison also fails if the posted check never ran.
        int listEntriesDuringWait = -1;
        DuringTheWait([&] { listEntriesDuringWait = window.List_Device->count(); });

        window.Btn_Refresh->click();

        // Zero entries at this point means the list was emptied before the wait began, not after
        // it.
        QCOMPARE(listEntriesDuringWait, 0);
        for (QLineEdit* field :
             {window.Edt_LAN_IP, window.Edt_LAN_MAC, window.Edt_WAN_IP, window.Edt_WAN_MAC}) {
            QVERIFY(field->text().isEmpty());
        }
        QCOMPARE(window.UsbList->rowCount(), 0);
        QCOMPARE(window.Devices.Count(), std::size_t{0});
        QVERIFY(!window.DetailMode);
        // Tokens are drawn in sequence: 1 for the first scan, 2 for the detail query, 3 for this
        // scan. The detail token is not cleared by Refresh and stays at 2.
        QCOMPARE(window.ScanToken, TestToken(3));
        QCOMPARE(window.DetailToken, TestToken(2));
        // One request goes out for each of the two local addresses, and the second is sent from
        // 10.66.2.1.
        QCOMPARE(harness.ScanRequestsSent(), 2);
        QCOMPARE(harness.endpoint.sent[1].from.ip, std::string("10.66.2.1"));
        QCOMPARE(harness.endpoint.bindings.size(), std::size_t{1});
        QVERIFY(!window.Btn_Access->isEnabled());
        QVERIFY(!window.Btn_FileShare->isEnabled());
        QVERIFY(OpenWaitDialog() == nullptr);

        // Only the new scan is answered from now on.
        harness.endpoint.Receive(corvane::testing::Reply(
            TestToken(1), corvane::testing::Elements({corvane::testing::Record("DEVICE", "Old"),
                                                      corvane::testing::Record("IP", "10.66.1.7")})));
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        // One entry means that the device called Old was dropped: its reply carried token 1, while
        // the window now holds 3 and 2.
        QCOMPARE(window.List_Device->count(), 1);
        QCOMPARE(window.List_Device->item(0)->text(), QStringLiteral("Store1"));
    }

    void theWaitTitleFollowsTheSelectedLanguage_data() {
        QTest::addColumn<int>("itemIndex");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << 0 << QStringLiteral("Search..");
        QTest::newRow("Simplified Chinese") << 1 << QStringLiteral("查询..");
        QTest::newRow("Traditional Chinese") << 2 << QStringLiteral("搜尋中..");
        // Index -1 clears the selection in a combo box, and the title then falls back to the
        // English one.
        QTest::newRow("no language selected") << -1 << QStringLiteral("Search..");
    }
    void theWaitTitleFollowsTheSelectedLanguage() {
        QFETCH(int, itemIndex);
        QFETCH(QString, title);
        WindowHarness harness;
        harness.Activate();
        harness.window->Language_Combobox->setCurrentIndex(itemIndex);
        // Must exist before the click, because the dialog is shown and gone again by the time
        // click() returns.
        corvane::testing::WaitDialogWatcher watcher;

        harness.window->Btn_Refresh->click();

        QCOMPARE(watcher.shownTitles, QStringList{title});
        // The bar has to be painted at 100, not merely set to it, before the dialog goes.
        QCOMPARE(watcher.paintedPositions.back(), 100);
    }

    // The three kinds of input fare differently: datagrams are kept and applied after the wait,
    // the timer is stopped and started again, and commands given meanwhile are dropped.
    void theWaitHoldsDatagramsTicksAndCommands() {
        WindowHarness harness;
        corvane::ui::TfrmMain& window = *harness.window;
        harness.Activate();
        // No detail query runs here, so the timer is started by hand to give the wait something to
        // stop and resume.
        window.JvTimer1->start();
        window.show();
        // Starts as the opposite of the expected value, so a check that never ran makes the test
        // fail.
        bool timerRanDuringWait = true;
        int devicesDuringWait = -1;
        DuringTheWait([&] {
            harness.ReceiveScanReply("Store1", "10.66.1.2");
            harness.ReceiveScanReply("Store2", "10.66.1.3");
            // A second Refresh and a Quit given while the first one waits.
            window.Btn_Refresh->click();
            window.Btn_Quit->click();
            window.close();
            devicesDuringWait = window.List_Device->count();
            timerRanDuringWait = window.JvTimer1->isActive();
        });

        window.Btn_Refresh->click();

        QCOMPARE(devicesDuringWait, 0);
        QVERIFY(!timerRanDuringWait);
        QVERIFY(window.JvTimer1->isActive());
        // Both replies were delivered during the wait, when the list still counted 0. They appear
        // now, in the order of their arrival.
        QCOMPARE(window.List_Device->count(), 2);
        QCOMPARE(window.List_Device->item(0)->text(), QStringLiteral("Store1"));
        QCOMPARE(window.List_Device->item(1)->text(), QStringLiteral("Store2"));
        // One request from the activation and one from the first Refresh; the nested Refresh added
        // none.
        QCOMPARE(harness.ScanRequestsSent(), 2);
        QVERIFY(harness.endpoint.active);
        QVERIFY(window.isVisible());
    }

    void aFailedScanEndsRefreshBeforeTheWait() {
        WindowWithDetails harness;
        corvane::ui::TfrmMain& window = *harness.window;
        harness.endpoint.failNextActivations = 1;
        corvane::testing::WaitDialogWatcher watcher;

        window.Btn_Refresh->click();

        QVERIFY(watcher.shownTitles.isEmpty());
        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QCOMPARE(harness.boxes.shown[0].kind, FakeMessageBoxes::Kind::Error);
        QVERIFY(window.Edt_LAN_IP->text().isEmpty());
        QCOMPARE(window.List_Device->count(), 0);
        QCOMPARE(window.ScanToken, TestToken(3));
        // No device is left, so no page to open, although the step that disables the button did not run.
        QVERIFY(!window.Btn_Access->isEnabled());
    }

    // The copies of the search's request go during the wait, which holds every timer: at 0.5, 1.5, 3.5
    // and 7.5 seconds of it.
    void theCopiesGoAtTheirTimesDuringTheWait() {
        corvane::testing::VirtualClock clock;
        WindowHarness harness({"10.66.1.1"}, &clock);
        harness.Activate();
        harness.window->SetRefreshStepDelay(std::chrono::milliseconds(100));
        std::vector<std::chrono::milliseconds> sentAt;
        harness.endpoint.onSend = [&] { sentAt.push_back(clock.Slept()); };

        harness.window->Btn_Refresh->click();

        QCOMPARE(clock.Slept(), std::chrono::milliseconds(10100));
        const std::vector<std::chrono::milliseconds> expected = {
            std::chrono::milliseconds(0), std::chrono::milliseconds(500), std::chrono::milliseconds(1500),
            std::chrono::milliseconds(3500), std::chrono::milliseconds(7500)};
        QCOMPARE(sentAt, expected);
        QVERIFY(!harness.window->SearchRepeating());
    }

    // The one Refresh at its real length.
    void theWaitLastsItsFullLengthWhileTheRequestGoesAgain() {
        WindowHarness harness;
        harness.Activate();
        harness.window->SetRefreshStepDelay(std::chrono::milliseconds(100));
        const std::size_t before = harness.endpoint.sent.size();
        QElapsedTimer clock;
        clock.start();
        harness.window->Btn_Refresh->click();
        QVERIFY2(clock.elapsed() >= 10100, qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(harness.endpoint.sent.size() - before, std::size_t{5});
        for (std::size_t index = before; index < harness.endpoint.sent.size(); ++index) {
            QCOMPARE(harness.endpoint.sent[index].bytes, harness.endpoint.sent[before].bytes);
        }
        QCOMPARE(harness.endpoint.sent[before].bytes.substr(1, 17), harness.window->ScanToken);
        QVERIFY(!harness.window->SearchRepeating());
    }
};

// Supplies main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RefreshTest)
#include "RefreshTest.moc"
