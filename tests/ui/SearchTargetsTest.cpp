// "Search another network…": Ctrl+L and the device list's menu open it with the field focused; what
// is typed is read as targets, searched at once and again at every Refresh; bad input is told in the
// dialog, in the interface language, and nothing is sent.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

#include "WindowHarness.h"
#include "net/SearchSession.h"
#include "support/VirtualClock.h"
#include "ui/ImageButton.h"
#include "ui/SearchTargetsDialog.h"

using corvane::testing::WindowHarness;
using corvane::ui::TfrmSearchTargets;

namespace {

using DialogStep = std::function<void(TfrmSearchTargets&)>;

// An activated window on screen listing Store1 (10.66.1.2), with nas.lan at 10.66.7.20 and localhost at
// 127.0.0.1 for its lookups, and nothing sent since its search.
struct TargetsHarness : WindowHarness {
    explicit TargetsHarness(corvane::net::Clock* clock = nullptr) : WindowHarness({"10.66.1.1"}, clock) {
        window->SetHostLookup([](const std::string& name) -> std::optional<corvane::net::Ipv4> {
            if (name == "nas.lan") {
                return corvane::net::ParseDottedQuad("10.66.7.20");
            }
            if (name == "localhost") {
                return corvane::net::Ipv4::Loopback();
            }
            return std::nullopt;
        });
        window->show();
        active = QTest::qWaitForWindowActive(window.get());
        Activate();
        ReceiveScanReply("Store1", "10.66.1.2");
        endpoint.sent.clear();
    }

    // Runs step on the dialog once it is open: the call that opens it returns only once it is closed,
    // so a dialog the step left open is closed after it. The window has the focus back from an earlier
    // dialog first: a shortcut reaches the active window only.
    void WhenDialogOpens(DialogStep step) {
        opened = false;
        if (!window->isActiveWindow()) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        }
        QTimer::singleShot(0, [this, step = std::move(step)] {
            auto* dialog = qobject_cast<TfrmSearchTargets*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            opened = true;
            focusedOnOpening =
                QTest::qWaitFor([dialog] { return QApplication::focusWidget() == dialog->Edt_Targets; });
            step(*dialog);
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
    }

    void PressCtrlL() { QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier); }

    // Types text into the open dialog and presses Return.
    static void Search(TfrmSearchTargets& dialog, const QString& text) {
        dialog.Edt_Targets->clear();
        QTest::keyClicks(dialog.Edt_Targets, text);
        QTest::keyClick(dialog.Edt_Targets, Qt::Key_Return);
    }

    std::vector<std::string> UnicastHosts() const { return endpoint.UnicastHosts(); }

    bool active = false;
    bool opened = false;
    bool focusedOnOpening = false;
};

}  // namespace

Q_DECLARE_METATYPE(DialogStep)

class SearchTargetsTest : public QObject {
    Q_OBJECT
  private slots:
    void ctrlLSearchesTheTargetsAtOnceAndKeepsWhatIsListed() {
        TargetsHarness harness;
        QVERIFY(harness.active);
        QString example;
        QString help;
        harness.WhenDialogOpens([&](TfrmSearchTargets& dialog) {
            example = dialog.Edt_Targets->placeholderText();
            help = dialog.Lab_Targets_Help->text();
            TargetsHarness::Search(dialog, QStringLiteral("10.66.9.0/30 nas.lan"));
        });

        harness.PressCtrlL();

        QVERIFY(harness.opened);
        QVERIFY(harness.focusedOnOpening);
        QVERIFY(example.contains(QStringLiteral("192.168.2.0/24")));
        QVERIFY(help.contains(QStringLiteral("4096")));
        QCOMPARE(harness.UnicastHosts(), (std::vector<std::string>{"10.66.9.1", "10.66.9.2", "10.66.7.20"}));
        for (const auto& sent : harness.endpoint.sent) {
            QCOMPARE(sent.bytes, corvane::protocol::BuildRequest(harness.window->ScanToken,
                                                                 corvane::protocol::CommandScan));
        }
        harness.ReceiveScanReply("Far", "10.66.9.2");
        QCOMPARE(harness.window->List_Device->count(), 2);
        QCOMPARE(harness.window->List_Device->item(0)->text(), QStringLiteral("Store1"));
        QCOMPARE(harness.window->List_Device->item(1)->text(), QStringLiteral("Far"));
    }

    void badInputIsToldInTheDialogAndNothingIsSent_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told");
        QTest::newRow("a range too wide")
            << 0 << "10.0.0.0/16"
            << "10.0.0.0/16 holds 65534 addresses; a search reaches at most 4096 (a /20).";
        QTest::newRow("a malformed prefix")
            << 0 << "10.0.0.0/33"
            << "10.0.0.0/33 is not an IPv4 address, a host name or a range such as "
               "192.168.2.0/24.";
        QTest::newRow("a name that does not resolve") << 0 << "nas.lan nosuch.lan"
                                                      << "nosuch.lan could not be looked up.";
        QTest::newRow("nothing typed") << 0 << "  "
                                       << "Type at least one address, host name or range.";
        QTest::newRow("a name that does not resolve, in Simplified Chinese")
            << 1 << "nosuch.lan"
            << "无法查询主机名称 nosuch.lan。";
        QTest::newRow("a range too wide, in Traditional Chinese")
            << 2 << "10.0.0.0/16"
            << "10.0.0.0/16 含有 65534 個位址；一次搜尋最多 4096 個（一個 /20）。";
        // What leads to this computer finds nothing there, however it is written.
        QTest::newRow("the loopback")
            << 0 << "127.0.0.1"
            << "127.0.0.1 leads to this computer (127.0.0.1), where no device answers. Type a device's "
               "address on the network.";
        QTest::newRow("a name for this computer beside a good one")
            << 0 << "nas.lan localhost"
            << "localhost leads to this computer (127.0.0.1), where no device answers. Type a device's "
               "address on the network.";
        QTest::newRow("0.0.0.0, in Simplified Chinese")
            << 1 << "0.0.0.0"
            << "0.0.0.0 指向本机（0.0.0.0），那里没有设备回应。请输入网络上设备的地址。";
        QTest::newRow("a range holding the loopback, in Traditional Chinese")
            << 2 << "10.66.9.7 127.0.0.0/30"
            << "127.0.0.0/30 指向本機（127.0.0.1），那裡沒有設備回應。請輸入網路上設備的位址。";
    }
    void badInputIsToldInTheDialogAndNothingIsSent() {
        QFETCH(int, language);
        QFETCH(QString, typed);
        QFETCH(QString, told);
        TargetsHarness harness;
        QVERIFY(harness.active);
        harness.window->Language_Combobox->setCurrentIndex(language);
        emit harness.window->Language_Combobox->activated(language);
        QString shown;
        bool stayedOpen = false;
        bool focusKept = false;
        bool escapeClosed = false;
        harness.WhenDialogOpens([&](TfrmSearchTargets& dialog) {
            TargetsHarness::Search(dialog, typed);
            stayedOpen = dialog.isVisible();
            shown = dialog.Lab_Targets_Error->isVisible() ? dialog.Lab_Targets_Error->text() : QString();
            focusKept = QApplication::focusWidget() == dialog.Edt_Targets;
            QTest::keyClick(dialog.Edt_Targets, Qt::Key_Escape);
            escapeClosed = !dialog.isVisible();
        });

        harness.PressCtrlL();

        QVERIFY(harness.opened);
        QVERIFY(stayedOpen);
        QCOMPARE(shown, told);
        QVERIFY(focusKept);
        QVERIFY(escapeClosed);
        QVERIFY(harness.endpoint.sent.empty());
        QVERIFY(harness.boxes.shown.empty());
    }

    // A device clicked while a range is being swept gets its details asked, and the sweep goes on to the
    // last address: selecting a device ends the copies, not the first pass.
    void aDeviceClickDuringASweepLeavesTheSweepGoing() {
        corvane::testing::VirtualClock clock;
        TargetsHarness harness(&clock);
        QVERIFY(harness.active);
        harness.WhenDialogOpens(
            [](TfrmSearchTargets& dialog) { TargetsHarness::Search(dialog, "10.66.9.0/24"); });
        harness.PressCtrlL();
        QVERIFY(harness.UnicastHosts().size() <= corvane::net::SearchSession::SweepBatch);  // begun only

        harness.ClickDevice(0);
        QCOMPARE(harness.UnicastHosts().back(), std::string("10.66.1.2"));  // Store1's details asked
        clock.Advance(std::chrono::milliseconds(1000));

        std::set<std::string> swept;
        for (const std::string& host : harness.UnicastHosts()) {
            if (host.rfind("10.66.9.", 0) == 0) {
                swept.insert(host);
            }
        }
        QCOMPARE(swept.size(), std::size_t{254});
        // Every address once, the GET beside them, and no copy after the click.
        QCOMPARE(harness.UnicastHosts().size(), std::size_t{255});
    }

    // What was typed stays for the rest of the run, and every Refresh searches the targets again.
    void theTargetsAreKeptAndRefreshSearchesThemAgain() {
        TargetsHarness harness;
        QVERIFY(harness.active);
        harness.WhenDialogOpens(
            [](TfrmSearchTargets& dialog) { TargetsHarness::Search(dialog, "10.66.9.7"); });
        harness.PressCtrlL();
        QString remembered;
        harness.WhenDialogOpens([&](TfrmSearchTargets& dialog) {
            remembered = dialog.Edt_Targets->text();
            QTest::keyClick(dialog.Edt_Targets, Qt::Key_Escape);
        });
        harness.PressCtrlL();
        QVERIFY(harness.opened);
        QCOMPARE(remembered, QStringLiteral("10.66.9.7"));
        harness.endpoint.sent.clear();

        harness.window->Btn_Refresh->click();

        QCOMPARE(harness.UnicastHosts(), std::vector<std::string>{"10.66.9.7"});
        QCOMPARE(harness.endpoint.sent.back().bytes.substr(1, 17), harness.window->ScanToken);
        QCOMPARE(harness.window->List_Device->count(), 0);
        harness.ReceiveScanReply("Far", "10.66.9.7");
        QCOMPARE(harness.window->List_Device->count(), 1);
    }

    void theDeviceListsMenuOpensItAlsoOnItsEmptySpace_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("onADevice");
        QTest::newRow("a right click below the devices") << "right click" << false;
        QTest::newRow("a right click on a device") << "right click" << true;
        QTest::newRow("the Menu key with no current device") << "Menu key" << false;
        QTest::newRow("Shift+F10 with no current device") << "Shift+F10" << false;
    }
    void theDeviceListsMenuOpensItAlsoOnItsEmptySpace() {
        QFETCH(QString, how);
        QFETCH(bool, onADevice);
        TargetsHarness harness;
        QVERIFY(harness.active);
        corvane::ui::ListBox* list = harness.window->List_Device;
        list->setFocus();
        list->setCurrentRow(-1);
        if (how == QLatin1String("right click")) {
            const QPoint at = onADevice ? list->visualItemRect(list->item(0)).center()
                                        : QPoint(4, list->viewport()->height() - 4);
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &click);
        } else if (how == QLatin1String("Menu key")) {
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), list->mapToGlobal(QPoint()));
            QApplication::sendEvent(list, &key);
        } else {
            QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        // A right click on a device selected it, and asked it for its details.
        harness.endpoint.sent.clear();
        QAction* entry = menu->actions().back();
        QCOMPARE(entry->text(), QStringLiteral("Search another &network…"));
        harness.WhenDialogOpens(
            [](TfrmSearchTargets& dialog) { QTest::keyClick(dialog.Edt_Targets, Qt::Key_Escape); });

        menu->close();
        entry->trigger();

        QVERIFY(harness.opened);
        QVERIFY(harness.focusedOnOpening);
        QVERIFY(harness.endpoint.sent.empty());
    }
};

QTEST_MAIN(SearchTargetsTest)
#include "SearchTargetsTest.moc"
