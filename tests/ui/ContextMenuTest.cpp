// The context menus: on a device, its address and LAN MAC to copy, its management page and its shares to
// open; on a folder row, its share to open or its address to copy. Opened by the right button, the Menu
// key and Shift+F10, worded in the interface language.
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <vector>

#include "DetailReplies.h"
#include "RecordingOpeners.h"
#include "WindowHarness.h"

using corvane::testing::Details;
using corvane::testing::RecordingOpeners;
using corvane::testing::WindowHarness;
using corvane::ui::TfrmMain;

namespace {

// Store1 (10.66.1.2) and Store2 (10.66.1.3) listed, Store1 selected with its details: LAN IP
// 10.66.1.2, two folders. Pages and shares asked for are written down, and open.
struct MenuHarness : WindowHarness {
    MenuHarness() {
        Activate();
        ReceiveScanReply("Store1", "10.66.1.2");
        ReceiveScanReply("Store2", "10.66.1.3");
        ClickDevice(0);
        ReceiveDetailReply(Details("10.66.1.2", {"Public", "照片 2024"}));
        endpoint.sent.clear();
    }

    // The menu that a right click on the row of a view opens, or nullptr; row -1 clicks below the rows.
    QMenu* RightClick(QAbstractItemView* view, int row) {
        const QPoint at = row >= 0 ? view->visualRect(view->model()->index(row, 0)).center()
                                   : QPoint(4, view->viewport()->height() - 4);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
        return OpenMenu();
    }

    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    // Picks the entry at index of an open menu, as a click on it would, and lets the menu go.
    static void Pick(QMenu* menu, int index) {
        QAction* entry = menu->actions().at(index);
        menu->close();
        entry->trigger();
        QCoreApplication::processEvents();
    }

    static QStringList Entries(const QMenu* menu) {
        QStringList texts;
        for (const QAction* entry : menu->actions()) {
            texts << entry->text() + (entry->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        }
        return texts;
    }

    RecordingOpeners openers{*window};
};

QString Copied() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString copied = clipboard->text(QClipboard::Clipboard);
    // Where the desktop has a selection (X11), the middle button pastes the same.
    if (clipboard->supportsSelection() && clipboard->text(QClipboard::Selection) != copied) {
        return QStringLiteral("the selection differs: ") + clipboard->text(QClipboard::Selection);
    }
    return copied;
}

enum class Outcome { Copied, PageOpened, ShareOpened };

}  // namespace

Q_DECLARE_METATYPE(Outcome)

class ContextMenuTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() {
        if (QMenu* menu = MenuHarness::OpenMenu()) {
            menu->close();
        }
        QGuiApplication::clipboard()->clear();
    }

    void aDeviceEntryCopiesOrOpens_data() {
        QTest::addColumn<bool>("folderMenu");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("entry");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("text");
        QTest::newRow("copy a device's address") << false << 0 << 0 << Outcome::Copied << "10.66.1.2";
        QTest::newRow("copy its LAN MAC") << false << 0 << 1 << Outcome::Copied << "00:11:22:33:44:55";
        QTest::newRow("copy its page address") << false << 0 << 2 << Outcome::Copied << "http://10.66.1.2/";
        QTest::newRow("open its management page")
            << false << 0 << 3 << Outcome::PageOpened << "http://10.66.1.2/";
        QTest::newRow("open its shares") << false << 0 << 4 << Outcome::ShareOpened << "smb://10.66.1.2/";
        QTest::newRow("copy the address of a device not selected, which the click selects")
            << false << 1 << 0 << Outcome::Copied << "10.66.1.3";
        QTest::newRow("open a folder")
            << true << 1 << 0 << Outcome::ShareOpened << "smb://10.66.1.2/%E7%85%A7%E7%89%87%202024";
        QTest::newRow("copy a folder's share address")
            << true << 0 << 1 << Outcome::Copied << "smb://10.66.1.2/Public";
    }
    void aDeviceEntryCopiesOrOpens() {
        QFETCH(bool, folderMenu);
        QFETCH(int, row);
        QFETCH(int, entry);
        QFETCH(Outcome, outcome);
        QFETCH(QString, text);
        MenuHarness harness;
        TfrmMain& window = *harness.window;
        QAbstractItemView* view = folderMenu ? static_cast<QAbstractItemView*>(window.UsbList)
                                             : static_cast<QAbstractItemView*>(window.List_Device);

        QMenu* menu = harness.RightClick(view, row);
        QVERIFY(menu != nullptr);
        MenuHarness::Pick(menu, entry);

        QCOMPARE(Copied(), outcome == Outcome::Copied ? text : QString());
        QCOMPARE(harness.openers.pages,
                 outcome == Outcome::PageOpened ? std::vector<QString>{text} : std::vector<QString>{});
        QCOMPARE(harness.openers.shares,
                 outcome == Outcome::ShareOpened ? std::vector<QString>{text} : std::vector<QString>{});
        // The right click selected the row it was on: another device is asked for its details, as a
        // left click would ask, and the folder row is the one the list highlights.
        const bool anotherDevice = !folderMenu && row != 0;
        QCOMPARE(window.List_Device->currentRow(), folderMenu ? 0 : row);
        QCOMPARE(window.List_Device->item(window.List_Device->currentRow())->isSelected(), true);
        QCOMPARE(harness.endpoint.sent.size(), anotherDevice ? std::size_t{1} : std::size_t{0});
        if (anotherDevice) {
            QCOMPARE(harness.endpoint.sent.front().host, std::string("10.66.1.3"));
        }
        if (folderMenu) {
            QVERIFY(window.UsbList->selectionModel()->isRowSelected(row, QModelIndex()));
        }
        QVERIFY(harness.boxes.shown.empty());
    }

    // What a device has not told is not offered: until its details have come, neither its page nor its
    // shares, as Access via web waits for them; a management page that is no web page is refused as
    // Access via web refuses it.
    void whatIsNotKnownIsNotOffered() {
        MenuHarness harness;
        QMenu* menu = harness.RightClick(harness.window->List_Device, 1);
        QVERIFY(menu != nullptr);
        QCOMPARE(MenuHarness::Entries(menu),
                 (QStringList{"Copy &address", "Copy LAN &MAC (disabled)", "Copy pa&ge address (disabled)",
                              "Open management &page (disabled)", "Open &shares (disabled)", "",
                              "Search another &network…"}));
        menu->close();

        // Below the devices, only the search beyond the router is offered.
        menu = harness.RightClick(harness.window->List_Device, -1);
        QVERIFY(menu != nullptr);
        QCOMPARE(MenuHarness::Entries(menu), QStringList{"Search another &network…"});
        menu->close();
        QVERIFY(harness.RightClick(harness.window->UsbList, -1) == nullptr);
    }

    void theKeyboardOpensTheMenuAtTheCurrentRow_data() {
        QTest::addColumn<bool>("folderMenu");
        QTest::addColumn<bool>("menuKey");
        QTest::addColumn<QString>("copied");
        QTest::newRow("Shift+F10 on a device") << false << false << "10.66.1.3";
        QTest::newRow("the Menu key on a device") << false << true << "10.66.1.3";
        QTest::newRow("Shift+F10 on a folder row")
            << true << false << "smb://10.66.1.2/%E7%85%A7%E7%89%87%202024";
        QTest::newRow("the Menu key on a folder row")
            << true << true << "smb://10.66.1.2/%E7%85%A7%E7%89%87%202024";
    }
    void theKeyboardOpensTheMenuAtTheCurrentRow() {
        QFETCH(bool, folderMenu);
        QFETCH(bool, menuKey);
        QFETCH(QString, copied);
        MenuHarness harness;
        TfrmMain& window = *harness.window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QAbstractItemView* view = folderMenu ? static_cast<QAbstractItemView*>(window.UsbList)
                                             : static_cast<QAbstractItemView*>(window.List_Device);
        view->setFocus();
        // The current row, not the selected one: the focus frame is where the keyboard user is.
        view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);

        if (menuKey) {
            // As the platform turns the Menu key into a request for a context menu where the focus is.
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), view->mapToGlobal(QPoint()));
            QApplication::sendEvent(view, &key);
        } else {
            QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        }
        QMenu* menu = MenuHarness::OpenMenu();
        QVERIFY(menu != nullptr);
        MenuHarness::Pick(menu, folderMenu ? 1 : 0);

        QCOMPARE(Copied(), copied);
    }

    void theMenusSpeakTheInterfaceLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("deviceEntries");
        QTest::addColumn<QStringList>("folderEntries");
        QTest::newRow("English")
            << 0 << QStringList{"Copy &address",           "Copy LAN &MAC", "Copy pa&ge address",
                                "Open management &page",   "Open &shares",  "",
                                "Search another &network…"}
            << QStringList{"&Open", "Copy share &address"};
        QTest::newRow("Simplified Chinese")
            << 1 << QStringList{"复制地址(&A)",     "复制对内网卡网卡号码(&M)", "复制管理网页地址(&G)",
                                "进入管理网页(&P)", "打开分享资料夹(&S)",       "",
                                "搜寻其他网络(&N)…"}
            << QStringList{"打开(&O)", "复制分享地址(&A)"};
        QTest::newRow("Traditional Chinese")
            << 2 << QStringList{"複製位址(&A)",     "複製對內網卡網卡號碼(&M)", "複製管理網頁位址(&G)",
                                "進入管理網頁(&P)", "開啟分享資料夾(&S)",       "",
                                "搜尋其他網路(&N)…"}
            << QStringList{"開啟(&O)", "複製分享位址(&A)"};
    }
    void theMenusSpeakTheInterfaceLanguage() {
        QFETCH(int, language);
        QFETCH(QStringList, deviceEntries);
        QFETCH(QStringList, folderEntries);
        MenuHarness harness;
        harness.window->Language_Combobox->setCurrentIndex(language);
        emit harness.window->Language_Combobox->activated(language);

        QMenu* menu = harness.RightClick(harness.window->List_Device, 0);
        QVERIFY(menu != nullptr);
        QCOMPARE(MenuHarness::Entries(menu), deviceEntries);
        menu->close();
        menu = harness.RightClick(harness.window->UsbList, 0);
        QVERIFY(menu != nullptr);
        QCOMPARE(MenuHarness::Entries(menu), folderEntries);
    }
};

QTEST_MAIN(ContextMenuTest)
#include "ContextMenuTest.moc"
