// Selecting a device: details already known come from the table at once; otherwise a detail query runs
// with its indicator until the answer comes or the 41st tick of JvTimer1 gives it up.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "DetailReplies.h"
#include "FolderRows.h"
#include "WindowHarness.h"
#include "net/QueryTimes.h"
#include "support/VirtualClock.h"
#include "ui/ImageButton.h"

using corvane::testing::Details;
using corvane::testing::EndElement;
using corvane::testing::FolderRows;
using corvane::testing::Record;
using corvane::testing::Reply;
using corvane::testing::SubFields;
using corvane::testing::TestToken;
using corvane::testing::WindowHarness;

namespace {

// An activated window listing Store1 (10.66.1.2) and Store2 (10.66.1.3), nothing selected, nothing sent
// since the scan, on a clock of its own.
struct TwoDevices : corvane::testing::VirtualClock, WindowHarness {
    TwoDevices() : WindowHarness({"10.66.1.1"}, this) {
        Activate();
        ReceiveScanReply("Store1", "10.66.1.2");
        ReceiveScanReply("Store2", "10.66.1.3");
        endpoint.sent.clear();
    }

    // Selects the device at row, whose query is then answered.
    void Learn(int row, const std::string& details) {
        // The row's details must still be unknown: a known device sends no request, and there
        // would be no new query to answer. The request stays in endpoint.sent, so tests that count
        // requests clear it afterwards.
        ClickDevice(row);
        ReceiveDetailReply(details);
        boxes.shown.clear();
    }

    // The give-up time passes, and the 41st tick with it.
    bool WaitUntilGivenUp() {
        Advance(corvane::net::DetailGiveUpTime);
        return window->JvProgressBar1->isHidden();
    }
};

using Scenario = std::function<void(TwoDevices&)>;

}  // namespace

// Test data columns keep their values in a QVariant, which needs the type declared. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Scenario)

class DeviceSelectionTest : public QObject {
    Q_OBJECT
  private slots:
    void aClickWithoutASelectedDeviceDoesNothing_data() {
        QTest::addColumn<int>("devices");
        QTest::newRow("an empty list") << 0;
        QTest::newRow("below the items, nothing selected") << 2;
    }
    void aClickWithoutASelectedDeviceDoesNothing() {
        QFETCH(int, devices);
        WindowHarness harness;
        harness.Activate();
        for (int device = 0; device < devices; ++device) {
            harness.ReceiveScanReply("Store" + std::to_string(device),
                                     "10.66.1." + std::to_string(device + 2));
        }
        // Activation has already sent a scan request, so the count is compared with this value and
        // not with zero.
        const std::size_t sentBefore = harness.endpoint.sent.size();

        // Row -1 stands for a click that hits no item.
        harness.ClickDevice(-1);

        QCOMPARE(harness.endpoint.sent.size(), sentBefore);
        QVERIFY(harness.window->DetailToken.empty());
        QVERIFY(!harness.window->DetailMode);
        QVERIFY(harness.window->JvProgressBar1->isHidden());
        QVERIFY(harness.window->List_Device->isEnabled());
    }

    void aQueryRunsFromTheClickToItsAnswer() {
        TwoDevices harness;
        corvane::ui::TfrmMain& window = *harness.window;
        // Fills the fields and the folder table with Store2's details first; without that, the
        // checks below that they are empty would pass even if the click cleared nothing.
        harness.Learn(1, Details("10.66.1.3", {"Public"}));
        harness.endpoint.sent.clear();

        harness.ClickDevice(0);

        // What the query has done by the time its request left.
        QCOMPARE(window.TickCount, 0);
        QVERIFY(!window.Btn_Access->isEnabled());
        for (const QLineEdit* field :
             {window.Edt_LAN_IP, window.Edt_LAN_MAC, window.Edt_WAN_IP, window.Edt_WAN_MAC}) {
            QVERIFY(field->text().isEmpty());
        }
        QCOMPARE(window.UsbList->rowCount(), 0);
        QVERIFY(window.DetailMode);
        // The scan took the first token and the query inside Learn the second, so this query has
        // the third.
        QCOMPARE(window.DetailToken, TestToken(3));
        QCOMPARE(harness.endpoint.sent.size(), std::size_t{1});
        const corvane::testing::FakeEndpoint::Sent& get = harness.endpoint.sent[0];
        QCOMPARE(get.bytes, corvane::protocol::BuildRequest(TestToken(3), corvane::protocol::CommandGet));
        QCOMPARE(get.host, std::string("10.66.1.2"));
        QCOMPARE(get.port, std::uint16_t{6666});
        QCOMPARE(get.from.port, std::uint16_t{6666});
        // isVisibleTo asks whether the bar would show if the window did, so the check does not
        // depend on the window being on screen.
        QVERIFY(window.JvProgressBar1->isVisibleTo(&window));
        QCOMPARE(window.JvProgressBar1->value(), 0);
        QVERIFY(window.JvTimer1->isActive());
        QVERIFY(!window.List_Device->isEnabled());

        harness.ReceiveDetailReply(Details("10.66.1.2", {"Media", "Backup"}));

        QCOMPARE(window.Edt_LAN_IP->text(), QStringLiteral("10.66.1.2"));
        QCOMPARE(FolderRows(window.UsbList), (QStringList{"Media|1 GB|2 GB", "Backup|1 GB|2 GB"}));
        QVERIFY(window.Devices.At(0)->DetailsKnown);
        QVERIFY(window.JvProgressBar1->isHidden());
        QVERIFY(!window.JvTimer1->isActive());
        QVERIFY(window.List_Device->isEnabled());
        QVERIFY(window.Btn_Access->isEnabled());
        QVERIFY(harness.boxes.shown.empty());
    }

    // A device that never sends ACCESS keeps its details unknown, so every selection asks it again and
    // its table entry gathers each answer's folders; the rows shown are what the folder bound counts.
    void aDeviceAskedAgainAndAgainShowsAllItsFolders() {
        TwoDevices harness;
        std::vector<std::string> names;
        for (int folder = 0; folder < 100; ++folder) {
            names.push_back("Share" + std::to_string(folder));
        }
        std::string withoutAccess = Details("10.66.1.2", names);
        withoutAccess.erase(0, withoutAccess.find(corvane::protocol::ETX) + 1);

        for (int selection = 1; selection <= 50; ++selection) {
            harness.ClickDevice(0);
            QVERIFY(!harness.window->List_Device->isEnabled());
            harness.ReceiveDetailReply(withoutAccess);
            QVERIFY(!harness.window->Devices.At(0)->DetailsKnown);
            QCOMPARE(harness.window->UsbList->rowCount(), 100);
        }
        QVERIFY(harness.boxes.shown.empty());
    }

    void knownDetailsComeFromTheTableWithoutADatagram() {
        TwoDevices harness;
        corvane::ui::TfrmMain& window = *harness.window;
        harness.Learn(0, Details("10.66.1.2", {"Public", "Media", "Backup"}));
        // As first shown, the free space stands second, as the answer gave it.
        QCOMPARE(window.UsbList->item(0, 1)->text(), QStringLiteral("1 GB"));
        // Replaces what is displayed, so that the next click on Store1 has to bring its details
        // back from the table. Store2 gets no folders, which serves the last step.
        harness.Learn(1, Details("10.66.1.3", {}));
        const std::string token = window.DetailToken;
        harness.endpoint.sent.clear();

        harness.ClickDevice(0);

        QCOMPARE(window.Edt_LAN_IP->text(), QStringLiteral("10.66.1.2"));
        QCOMPARE(window.Edt_WAN_MAC->text(), QStringLiteral("00:11:22:33:44:56"));
        // Rebuilt from the table: total space second, free space third.
        QCOMPARE(FolderRows(window.UsbList),
                 (QStringList{"Public|2 GB|1 GB", "Media|2 GB|1 GB", "Backup|2 GB|1 GB"}));
        QVERIFY(harness.endpoint.sent.empty());
        // An unchanged token shows that no query was started, not merely that no request got out.
        QCOMPARE(window.DetailToken, token);
        QVERIFY(window.JvProgressBar1->isHidden());
        QVERIFY(window.List_Device->isEnabled());

        harness.ClickDevice(1);

        QCOMPARE(window.Edt_LAN_IP->text(), QStringLiteral("10.66.1.3"));
        // A known device without folders must empty the table; Store1's three rows would otherwise
        // remain under Store2's address.
        QCOMPARE(window.UsbList->rowCount(), 0);
        QVERIFY(harness.endpoint.sent.empty());
        QVERIFY(harness.boxes.shown.empty());
    }

    void aGivenUpQueryLeavesAccessDisabledForAKnownDevice() {
        TwoDevices harness;
        harness.Learn(0, Details("10.66.1.2", {"Public"}));
        // Starting this query disables the Access button, and giving it up does not enable it
        // again.
        harness.ClickDevice(1);
        QVERIFY(harness.WaitUntilGivenUp());

        harness.ClickDevice(0);

        QCOMPARE(harness.window->Edt_LAN_IP->text(), QStringLiteral("10.66.1.2"));
        // Showing stored details leaves the button as it was. Only an answer that arrives enables
        // it, so it stays disabled although Store1's details are complete.
        QVERIFY(!harness.window->Btn_Access->isEnabled());
    }

    void anUnansweredQueryIsGivenUpOnThe41stTick() {
        TwoDevices harness;
        corvane::ui::TfrmMain& window = *harness.window;
        struct Tick {
            int position;
            bool indicatorHidden;
            bool listEnabled;
        };
        std::vector<Tick> ticks;
        // Connected after the window's own handler, so it sees each tick's outcome.
        QObject::connect(window.JvTimer1, &corvane::net::ClockTimer::timeout, [&] {
            ticks.push_back({window.JvProgressBar1->value(), window.JvProgressBar1->isHidden(),
                             window.List_Device->isEnabled()});
        });

        harness.ClickDevice(0);
        harness.Advance(corvane::net::DetailGiveUpTime - std::chrono::milliseconds(1));
        QCOMPARE(ticks.size(), std::size_t{40});
        harness.Advance(std::chrono::milliseconds(1));
        QVERIFY(window.JvProgressBar1->isHidden());
        harness.Advance(std::chrono::seconds(10));  // a stopped timer ticks no more

        QCOMPARE(ticks.size(), std::size_t{41});
        for (std::size_t k = 1; k <= ticks.size(); ++k) {
            QCOMPARE(ticks[k - 1].position, static_cast<int>(k % 11));
            QCOMPARE(ticks[k - 1].indicatorHidden, k == 41);
            QCOMPARE(ticks[k - 1].listEnabled, k == 41);
        }
        QCOMPARE(window.TickCount, 41);
        QVERIFY(!window.JvTimer1->isActive());
        QVERIFY(!window.Btn_Access->isEnabled());
        QVERIFY(window.Edt_LAN_IP->text().isEmpty());
        QCOMPARE(window.UsbList->rowCount(), 0);
        QVERIFY(window.DetailMode);
        QCOMPARE(harness.endpoint.sent.size(), std::size_t{1});
        QVERIFY(harness.boxes.shown.empty());
    }

    void theRealTicksGiveUpAfterAboutEightSeconds() {
        // The plain harness is used here because TwoDevices would shorten the ticks to a
        // millisecond.
        WindowHarness harness;
        harness.Activate();
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        QElapsedTimer clock;
        clock.start();

        harness.ClickDevice(0);

        QTRY_VERIFY_WITH_TIMEOUT(harness.window->JvProgressBar1->isHidden(), 15000);
        // 41 ticks of 200 ms make 8200 ms, and the clock starts before the click, so 8000 leaves
        // 200 ms for timer rounding. The 15 seconds above only bound a run that never gives up.
        QVERIFY2(clock.elapsed() >= 8000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(harness.window->TickCount, 41);
        QVERIFY(harness.window->List_Device->isEnabled());
    }

    // Nothing else sets the interval: the 41st tick comes 8.2 seconds after the query began.
    void theDetailTimerTicksEvery200Milliseconds() {
        WindowHarness harness;
        harness.Activate();
        harness.ReceiveScanReply("Store1", "10.66.1.2");

        harness.ClickDevice(0);

        QVERIFY(harness.window->JvTimer1->isActive());
        QCOMPARE(harness.window->JvTimer1->interval(), 200);
        QVERIFY(!harness.window->JvTimer1->isSingleShot());
    }

    // With the indicator already hidden, only detail mode enables Access via web for a late answer.
    void aLateAnswerEnablesAccessWhileDetailModeLasts_data() {
        QTest::addColumn<bool>("refreshedSince");
        QTest::addColumn<bool>("accessEnabled");
        QTest::newRow("the query given up, detail mode still set") << false << true;
        QTest::newRow("the query given up, then Refresh ended detail mode") << true << false;
    }
    void aLateAnswerEnablesAccessWhileDetailModeLasts() {
        QFETCH(bool, refreshedSince);
        QFETCH(bool, accessEnabled);
        TwoDevices harness;
        corvane::ui::TfrmMain& window = *harness.window;
        harness.ClickDevice(0);
        // Refresh does not replace this token, so an answer that echoes it is accepted in both
        // rows; what differs is only detail mode and the content of the list.
        const std::string token = window.DetailToken;
        QVERIFY(harness.WaitUntilGivenUp());
        if (refreshedSince) {
            window.Btn_Refresh->click();
        }
        QCOMPARE(window.DetailMode, !refreshedSince);
        QVERIFY(!window.Btn_Access->isEnabled());

        // Accepted either way: a device it names is listed when the list holds no such device.
        harness.endpoint.Receive(Reply(
            token,
            corvane::testing::Elements({Record("DEVICE", "Store3"), Record("IP", "10.66.1.4"), EndElement})));

        // Refresh empties the list, so Store3 stands alone there; otherwise it joins Store1 and
        // Store2.
        QCOMPARE(window.List_Device->count(), refreshedSince ? 1 : 3);
        QCOMPARE(window.Btn_Access->isEnabled(), accessEnabled);
        QVERIFY(window.JvProgressBar1->isHidden());
        QVERIFY(window.List_Device->isEnabled());
    }

    void aFailedStepEndsTheSelectionWithAnError_data() {
        QTest::addColumn<bool>("reopenFails");
        QTest::addColumn<bool>("indicatorRuns");
        QTest::newRow("the listener cannot be reopened: the list stays usable") << true << false;
        QTest::newRow("the GET cannot be sent: the indicator already runs") << false << true;
    }
    // The two rows show the order of the steps. Detail mode is set and Access disabled whichever
    // step fails; the indicator starts, and the list is locked, after the listener is reopened but
    // before the request is sent.
    void aFailedStepEndsTheSelectionWithAnError() {
        QFETCH(bool, reopenFails);
        QFETCH(bool, indicatorRuns);
        TwoDevices harness;
        corvane::ui::TfrmMain& window = *harness.window;
        (reopenFails ? harness.endpoint.failNextActivations : harness.endpoint.failNextSends) = 1;

        // The counter allows one failure, so this click alone meets the error that the fake
        // endpoint throws.
        harness.ClickDevice(0);

        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QCOMPARE(harness.boxes.shown[0].kind, corvane::testing::FakeMessageBoxes::Kind::Error);
        // The fake throws before it records a request, so a failed send leaves no entry.
        QVERIFY(harness.endpoint.sent.empty());
        QVERIFY(window.DetailMode);
        QVERIFY(!window.Btn_Access->isEnabled());
        QCOMPARE(window.JvProgressBar1->isVisibleTo(&window), indicatorRuns);
        QCOMPARE(window.JvTimer1->isActive(), indicatorRuns);
        QCOMPARE(window.List_Device->isEnabled(), !indicatorRuns);
        // Returns at once if the indicator never started. After a failed send the ticks go on, and
        // it is the 41st that unlocks the list.
        QVERIFY(harness.WaitUntilGivenUp());
        QVERIFY(window.List_Device->isEnabled());
    }

    void aSecondQueryRenewsTheToken() {
        TwoDevices harness;
        corvane::ui::TfrmMain& window = *harness.window;
        harness.ClickDevice(0);
        const std::string first = window.DetailToken;
        // The list is disabled while a query runs, so a second selection has to wait until the
        // first is given up.
        QVERIFY(harness.WaitUntilGivenUp());

        harness.ClickDevice(0);

        QCOMPARE(harness.endpoint.sent.size(), std::size_t{2});
        QVERIFY(window.DetailToken != first);
        QCOMPARE(harness.endpoint.sent[1].bytes,
                 corvane::protocol::BuildRequest(window.DetailToken, corvane::protocol::CommandGet));
        // Only the latest detail token is compared, so an answer to the first query matches
        // nothing: the fields stay empty and the second query keeps running.
        harness.endpoint.Receive(Reply(first, Details("10.66.1.2", {"Old"})));
        QVERIFY(window.Edt_LAN_IP->text().isEmpty());
        QVERIFY(!window.JvProgressBar1->isHidden());
        harness.ReceiveDetailReply(Details("10.66.1.2", {"New"}));
        QCOMPARE(FolderRows(window.UsbList), QStringList{"New|1 GB|2 GB"});
        QVERIFY(window.JvProgressBar1->isHidden());
    }

    // The GET goes to the address the device answered the scan from, also after a LAN record moved its
    // LAN IP: an answer without ACCESS leaves the details unknown, so the next selection asks again.
    void aSecondQueryGoesToTheAddressAfterTheLanIpChanged() {
        TwoDevices harness;
        corvane::ui::TfrmMain& window = *harness.window;
        harness.ClickDevice(0);
        harness.ReceiveDetailReply(
            Record("LAN", SubFields({{"IP", "192.168.9.9"}, {"MAC", "00:11:22:33:44:55"}})));
        // The LAN record overwrites LanIP, so a request addressed by that field would go to
        // 192.168.9.9. The address that answered the scan has to be kept apart from it.
        QCOMPARE(window.Devices.At(0)->LanIP, std::string("192.168.9.9"));
        QVERIFY(!window.Devices.At(0)->DetailsKnown);

        harness.ClickDevice(0);

        QCOMPARE(harness.endpoint.sent.size(), std::size_t{2});
        QCOMPARE(harness.endpoint.sent[1].host, std::string("10.66.1.2"));
    }

    void aLateAnswerLandsOnlyOnTheDeviceItWasSentTo_data() {
        QTest::addColumn<Scenario>("meanwhile");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("lanIpShown");
        QTest::addColumn<QStringList>("rowsShown");
        const QStringList askedDevice = {"Media|1 GB|2 GB", "Backup|1 GB|2 GB"};
        const QStringList otherDevice = {"Public|2 GB|1 GB"};
        QTest::newRow("the device asked is still selected")
            << Scenario([](TwoDevices& h) { QVERIFY(h.WaitUntilGivenUp()); }) << true << "10.66.1.2"
            << askedDevice;
        QTest::newRow("a device with known details was selected since") << Scenario([](TwoDevices& h) {
            QVERIFY(h.WaitUntilGivenUp());
            h.ClickDevice(1);
        }) << false << "10.66.1.3" << otherDevice;
        QTest::newRow("a new device's scan answer ended the query, then a known device was selected")
            << Scenario([](TwoDevices& h) {
                   h.ReceiveScanReply("Store3", "10.66.1.4");
                   h.ClickDevice(1);
               })
            << false << "10.66.1.3" << otherDevice;
        QTest::newRow("Refresh emptied the list, which lists the device again")
            << Scenario([](TwoDevices& h) {
                   h.window->Btn_Refresh->click();
                   h.ReceiveScanReply("Store1", "10.66.1.2");
                   h.window->List_Device->setCurrentRow(0);
               })
            << false << "" << QStringList{};
    }
    void aLateAnswerLandsOnlyOnTheDeviceItWasSentTo() {
        QFETCH(Scenario, meanwhile);
        QFETCH(bool, applied);
        QFETCH(QString, lanIpShown);
        QFETCH(QStringList, rowsShown);
        TwoDevices harness;
        corvane::ui::TfrmMain& window = *harness.window;
        harness.Learn(1, Details("10.66.1.3", {"Public"}));
        harness.ClickDevice(0);
        const std::string token = window.DetailToken;
        meanwhile(harness);

        harness.endpoint.Receive(Reply(token, Details("10.66.1.2", {"Media", "Backup"})));

        QCOMPARE(window.Devices.At(0)->DetailsKnown, applied);
        QCOMPARE(window.Edt_LAN_IP->text(), lanIpShown);
        QCOMPARE(FolderRows(window.UsbList), rowsShown);
        if (const corvane::model::TDeviceInfo* other = window.Devices.At(1)) {
            QCOMPARE(other->LanIP, std::string("10.66.1.3"));
            QCOMPARE(other->Folders.size(), std::size_t{1});
        }
        // The rest of the reply's handling is as before: the query is over.
        QVERIFY(window.JvProgressBar1->isHidden());
        QVERIFY(window.List_Device->isEnabled());
    }
};

// Creates the application object that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(DeviceSelectionTest)
#include "DeviceSelectionTest.moc"
