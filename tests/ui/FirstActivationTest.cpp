// The first search at the window's first activation, its retries, and Quit.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "WindowHarness.h"
#include "ui/ImageButton.h"

using corvane::testing::FakeMessageBoxes;
using corvane::testing::TestToken;
using corvane::testing::WindowHarness;

namespace {

// How the focus comes back to the window after a failed first activation.
enum class ComingBack { AboutBox, MessageDialog, WaitDialog, PlainMessageBox, ErrorBox, OtherProgram };

// Closes the next modal window as soon as its loop runs.
void CloseNextModal() {
    // Must be called before the click that opens the dialog, because the click does not return
    // while the modal loop runs. If no modal window is open when the timer fires, nothing happens.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
}

// Plays one way of returning to the window from start to finish, including the work it queued, so
// callers can check the window's state straight afterwards.
void ComeBack(WindowHarness& harness, ComingBack how) {
    corvane::ui::TfrmMain& window = *harness.window;
    switch (how) {
        case ComingBack::AboutBox:
            CloseNextModal();
            window.Btn_About->click();
            break;
        case ComingBack::MessageDialog:
        case ComingBack::PlainMessageBox:
            // The disk notice: a reply while DetailMode is set, a LAN address shown and no folder.
            window.Language_Combobox->addItems({QStringLiteral("简体中文"), QStringLiteral("繁體中文")});
            // The two notices share all their other steps; the language index alone decides
            // between the message dialog (1) and the plain message box (0). The fake boxes close
            // at once, so no timer is needed here.
            window.Language_Combobox->setCurrentIndex(how == ComingBack::MessageDialog ? 1 : 0);
            window.DetailMode = true;
            window.Edt_LAN_IP->setText(QStringLiteral("10.66.1.2"));
            // The reply carries whatever token the window holds at this moment, so the same step
            // works after a successful activation and after a failed one.
            harness.endpoint.Receive(corvane::testing::Reply(window.ScanToken, corvane::testing::EndElement));
            break;
        case ComingBack::WaitDialog:
            window.Btn_Refresh->click();
            break;
        case ComingBack::ErrorBox:
            // Set just before the click, so that the attempt made by Refresh fails as well and
            // brings up a second error box.
            harness.endpoint.failNextActivations = 1;
            window.Btn_Refresh->click();
            break;
        case ComingBack::OtherProgram:
            harness.Activate();
            break;
    }
    WindowHarness::RunQueued();
}

}  // namespace

class FirstActivationTest : public QObject {
    Q_OBJECT
  private slots:
    void scansFromEveryLocalAddressThenListens() {
        WindowHarness harness({"10.66.1.1", "10.66.2.1", "10.66.3.1"});
        corvane::ui::TfrmMain& window = *harness.window;
        // Taken as the starting state, so that finding the button disabled at the end shows that
        // the activation changed it.
        QVERIFY(window.Btn_Access->isEnabled());

        harness.Activate();

        QCOMPARE(window.ActivatedFlag, QStringLiteral("Y"));
        QCOMPARE(window.ListenPort, 6666u);
        QCOMPARE(window.ScanToken, TestToken(1));
        // The harness hands out predictable tokens, so the expected request can be built in full
        // from token 1 and compared byte for byte.
        const std::string scan =
            corvane::protocol::BuildRequest(TestToken(1), corvane::protocol::CommandScan);
        // Checked before the loop indexes the list. Three local addresses give three broadcasts,
        // one from each address and in the same order.
        QCOMPARE(harness.endpoint.sent.size(), std::size_t{3});
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& sent = harness.endpoint.sent[i];
            QCOMPARE(sent.from.ip, harness.addresses[i]);
            QCOMPARE(sent.from.port, std::uint16_t{6666});
            QCOMPARE(sent.bytes, scan);
            QCOMPARE(sent.host, std::string("255.255.255.255"));
            QCOMPARE(sent.port, std::uint16_t{6666});
        }
        // The listener on all interfaces, as the endpoint stays from now on.
        QVERIFY(harness.endpoint.active);
        // The bindings used for sending from single addresses have been replaced by one; an empty
        // address stands for all interfaces.
        QCOMPARE(harness.endpoint.bindings.size(), std::size_t{1});
        QCOMPARE(harness.endpoint.bindings[0].ip, std::string());
        QCOMPARE(std::vector<std::string>(window.Memo1.Lines().begin(), window.Memo1.Lines().end()),
                 harness.addresses);
        QVERIFY(!window.Btn_Access->isEnabled());
        QVERIFY(!window.Btn_FileShare->isEnabled());
        QVERIFY(harness.boxes.shown.empty());
    }

    void theRealActivationEventStartsTheScan() {
        WindowHarness harness;
        // The other tests call the harness's Activate; this one lets the window system deliver the
        // activation, to show that the real event reaches the same code.
        harness.window->show();
        harness.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
        QCOMPARE(harness.ScanRequestsSent(), 1);
    }

    void laterActivationsChangeNothing_data() {
        QTest::addColumn<ComingBack>("how");
        QTest::newRow("the About box closes") << ComingBack::AboutBox;
        QTest::newRow("the message dialog closes") << ComingBack::MessageDialog;
        QTest::newRow("the user comes back from another program") << ComingBack::OtherProgram;
    }
    void laterActivationsChangeNothing() {
        QFETCH(ComingBack, how);
        WindowHarness harness;
        harness.Activate();
        // The listed device is the second witness: a repeated scan would empty the list as well as
        // send another request.
        harness.ReceiveScanReply("Store1", "10.66.1.2");

        ComeBack(harness, how);

        QCOMPARE(harness.ScanRequestsSent(), 1);
        QCOMPARE(harness.window->List_Device->count(), 1);
    }

    void aBindFailureIsRetriedWhenAnOwnDialogCloses_data() {
        QTest::addColumn<ComingBack>("how");
        QTest::addColumn<bool>("retried");
        QTest::newRow("the About box closes") << ComingBack::AboutBox << true;
        QTest::newRow("the message dialog closes") << ComingBack::MessageDialog << true;
        QTest::newRow("the Refresh wait dialog closes") << ComingBack::WaitDialog << true;
        QTest::newRow("a plain message box closes") << ComingBack::PlainMessageBox << false;
        QTest::newRow("the error box closes") << ComingBack::ErrorBox << false;
        QTest::newRow("the user comes back from another program") << ComingBack::OtherProgram << false;
    }
    void aBindFailureIsRetriedWhenAnOwnDialogCloses() {
        QFETCH(ComingBack, how);
        QFETCH(bool, retried);
        WindowHarness harness;
        corvane::ui::TfrmMain& window = *harness.window;
        harness.endpoint.failNextActivations = 1;

        harness.Activate();

        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QCOMPARE(harness.boxes.shown[0].kind, FakeMessageBoxes::Kind::Error);
        // The endpoint's words, then the port and its holder, as corvane-cli names them.
        QCOMPARE(harness.boxes.shown[0].text,
                 QStringLiteral("Could not bind socket. Address and port are already in use.\n") +
                     WindowHarness::PortInUseText(6666) + QLatin1Char('.'));
        QVERIFY(window.ActivatedFlag.isEmpty());
        // No device is listed, so there is no page to open.
        QVERIFY(!window.Btn_Access->isEnabled());
        // File Share follows Access via web only where a LAN IP is known, and none is yet.
        QVERIFY(!window.Btn_FileShare->isEnabled());
        const int activationsBefore = harness.endpoint.activations;
        const std::string tokenBefore = window.ScanToken;

        ComeBack(harness, how);

        if (retried) {
            QCOMPARE(window.ActivatedFlag, QStringLiteral("Y"));
            QCOMPARE(window.ScanToken, TestToken(harness.tokensMade));
            QVERIFY(!window.Btn_FileShare->isEnabled());
        } else {
            QVERIFY(window.ActivatedFlag.isEmpty());
            if (how == ComingBack::OtherProgram || how == ComingBack::PlainMessageBox) {
                QCOMPARE(harness.endpoint.activations, activationsBefore);
                QCOMPARE(window.ScanToken, tokenBefore);
            }
        }
    }

    // A copy that cannot leave by one interface is traced and shows nothing; a selection ends them.
    void theFirstSearchGoesAgainUntilADeviceIsSelected() {
        WindowHarness harness({"10.66.1.1", "10.66.2.1"});
        corvane::ui::TfrmMain& window = *harness.window;
        harness.Activate();
        QCOMPARE(harness.ScanRequestsSent(), 2);
        QVERIFY(window.SearchRepeating());

        harness.endpoint.failNextSends = 1;
        QTRY_COMPARE(harness.ScanRequestsSent(), 3);
        QCOMPARE(harness.endpoint.sent.back().from.ip, std::string("10.66.2.1"));
        QCOMPARE(harness.endpoint.sent.back().bytes, harness.endpoint.sent.front().bytes);
        QVERIFY(harness.boxes.shown.empty());
        QCOMPARE(window.Memo1.Lines().back(),
                 std::string("Send failed from 10.66.1.1: Socket Error # 101 Network is unreachable."));

        harness.ReceiveScanReply("Store1", "10.66.1.2");
        harness.ClickDevice(0);
        QVERIFY(!window.SearchRepeating());
        QCOMPARE(harness.ScanRequestsSent(), 3);
    }

    void aRetryEmptiesTheListAndTheTableTogether() {
        WindowHarness harness({"10.66.1.1", "10.66.2.1"});
        corvane::ui::TfrmMain& window = *harness.window;
        // No interface could send, so the search failed; the listener still listens, and the scan's
        // token is already current.
        harness.endpoint.failNextSends = 2;
        harness.Activate();
        QVERIFY(window.ActivatedFlag.isEmpty());
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        QCOMPARE(window.List_Device->count(), 1);

        ComeBack(harness, ComingBack::AboutBox);
        QCOMPARE(window.ActivatedFlag, QStringLiteral("Y"));
        QCOMPARE(window.List_Device->count(), 0);
        QCOMPARE(window.Devices.Count(), std::size_t{0});

        harness.ReceiveScanReply("Store1", "10.66.1.2");
        QCOMPARE(window.List_Device->count(), 1);
        QCOMPARE(window.Devices.Count(), std::size_t{1});
    }

    void quitClosesTheEndpointAndTheWindow() {
        WindowHarness harness;
        // The window has to be visible first, or the final check would hold without Quit doing
        // anything.
        harness.window->show();
        harness.Activate();
        QVERIFY(harness.endpoint.active);

        harness.window->Btn_Quit->click();

        QVERIFY(!harness.endpoint.active);
        QVERIFY(!harness.window->isVisible());
    }

    void destroyingTheWindowClosesTheEndpoint() {
        WindowHarness harness;
        harness.Activate();
        // The endpoint belongs to the harness and outlives the window, so it can still be
        // inspected. Its handler must be gone too, since a later datagram would otherwise call
        // into a destroyed window.
        harness.window.reset();
        QVERIFY(!harness.endpoint.active);
        QVERIFY(!harness.endpoint.handler);
    }
};

QTEST_MAIN(FirstActivationTest)
#include "FirstActivationTest.moc"
