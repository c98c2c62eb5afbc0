// Btn_FileShare: enabled with Access via web where a LAN IP is known, the share of the selected folder
// row or the list of the device's shares handed to the file manager, the address as its tooltip, a box
// with the address where nothing could open it, Ctrl+O, and Return on a folder row.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <vector>

#include "DetailReplies.h"
#include "RecordingOpeners.h"
#include "WindowHarness.h"
#include "ui/ImageButton.h"

using corvane::testing::Details;
using corvane::testing::FakeMessageBoxes;
using corvane::testing::RecordingOpeners;
using corvane::testing::WindowHarness;
using corvane::ui::TfrmMain;

namespace {

// A window over answered boxes whose file manager writes down what it is asked to open, and opens it
// unless told otherwise. JvTimer1 ticks every millisecond.
struct FileManagerHarness : WindowHarness {
    FileManagerHarness() { window->SetDetailTickInterval(std::chrono::milliseconds(1)); }

    // Activated, listing Store1 at 10.66.1.2 and Store2 at 10.66.1.3.
    void ListTwoDevices() {
        Activate();
        ReceiveScanReply("Store1", "10.66.1.2");
        ReceiveScanReply("Store2", "10.66.1.3");
    }

    // Store1 selected and its details shown.
    void ShowStore1(const std::string& lanIp, const std::vector<std::string>& folders) {
        ListTwoDevices();
        ClickDevice(0);
        ReceiveDetailReply(Details(lanIp, folders));
    }

    QString Tooltip() const {
        QTextDocument shown;
        shown.setHtml(window->Btn_FileShare->toolTip());
        return shown.toRawText();
    }

    RecordingOpeners openers{*window};
    std::vector<QString>& asked = openers.shares;
};

}  // namespace

class FileShareTest : public QObject {
    Q_OBJECT
  private slots:
    void theButtonIsShownWithItsCaption() {
        FileManagerHarness harness;
        harness.window->show();
        QVERIFY(harness.window->Btn_FileShare->isVisible());
        QCOMPARE(harness.window->Lab_File_Share->text(), QStringLiteral("File Share"));
        QVERIFY(harness.window->Lab_File_Share->isVisible());
    }

    // One walk through the states that Access via web goes through, and File Share beside it.
    void theButtonFollowsAccessViaWebWhereALanIpIsKnown() {
        FileManagerHarness harness;
        TfrmMain& window = *harness.window;
        struct State {
            const char* moment;
            bool access;
            bool shares;
        };
        std::vector<State> seen;
        const auto look = [&](const char* moment) {
            seen.push_back({moment, window.Btn_Access->isEnabled(), window.Btn_FileShare->isEnabled()});
        };

        look("created: no LAN IP known yet");
        harness.ListTwoDevices();
        look("after the first search");
        harness.ClickDevice(0);
        look("a detail query running");
        harness.ReceiveDetailReply(Details("10.66.1.2", {"Public"}));
        look("its answer with a LAN IP");
        harness.ClickDevice(1);
        look("another device's query running");
        QVERIFY(QTest::qWaitFor([&] { return window.JvProgressBar1->isHidden(); }, 60000));
        look("that query given up");
        harness.ClickDevice(0);
        look("the known device selected again");
        window.Btn_Refresh->click();
        look("Refresh");
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        harness.ClickDevice(0);
        harness.ReceiveDetailReply(Details("", {"Public"}));
        look("an answer without a LAN IP");
        harness.ReceiveDetailReply(Details("10.66.1.2", {"Public"}));
        look("an answer with one");

        const std::vector<std::pair<bool, bool>> expected = {
            {true, false},  {false, false}, {false, false}, {true, true},  {false, false},
            {false, false}, {false, false}, {false, false}, {true, false}, {true, true}};
        QCOMPARE(seen.size(), expected.size());
        for (std::size_t at = 0; at < seen.size(); ++at) {
            QVERIFY2(seen[at].access == expected[at].first && seen[at].shares == expected[at].second,
                     seen[at].moment);
        }
    }

    // The address rule itself is the net tests' table; these rows show which name and which host the
    // window hands over.
    void aClickOpensWhatTheTooltipShows_data() {
        QTest::addColumn<QString>("lanIp");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<bool>("rowSelected");
        QTest::addColumn<QString>("address");
        QTest::newRow("no folder row selected: the device's shares")
            << "10.66.1.2" << QByteArray("Public") << false << "smb://10.66.1.2/";
        QTest::newRow("a folder row selected")
            << "10.66.1.2" << QByteArray("Public") << true << "smb://10.66.1.2/Public";
        QTest::newRow("a space and Chinese characters")
            << "10.66.1.2" << QByteArray("照片 2024") << true << "smb://10.66.1.2/%E7%85%A7%E7%89%87%202024";
        QTest::newRow("percent, hash and question mark")
            << "10.66.1.2" << QByteArray("100%#?") << true << "smb://10.66.1.2/100%25%23%3F";
        QTest::newRow("a name received as GB18030, encoded as UTF-8")
            << "10.66.1.2" << QByteArray("\xD7\xCA\xC1\xCF") << true << "smb://10.66.1.2/%E8%B5%84%E6%96%99";
        QTest::newRow("a LAN IP other than the address it answered from")
            << "192.168.5.9" << QByteArray("Public") << true << "smb://192.168.5.9/Public";
        QTest::newRow("a LAN IP field that is no address: the one it answered from")
            << "192.168.5.300" << QByteArray("Public") << true << "smb://10.66.1.2/Public";
        QTest::newRow("a host name in the LAN IP field: the address it answered from")
            << "nas.local" << QByteArray("Public") << false << "smb://10.66.1.2/";
    }
    void aClickOpensWhatTheTooltipShows() {
        QFETCH(QString, lanIp);
        QFETCH(QByteArray, folder);
        QFETCH(bool, rowSelected);
        QFETCH(QString, address);
        FileManagerHarness harness;
        harness.ShowStore1(lanIp.toStdString(), {"Other", folder.toStdString()});
        if (rowSelected) {
            harness.window->UsbList->selectRow(1);
        }

        QCOMPARE(harness.Tooltip(), address);
        harness.window->Btn_FileShare->click();

        QCOMPARE(harness.asked, std::vector<QString>{address});
        QVERIFY(harness.boxes.shown.empty());
    }

    void aNameEditedInPlaceIsTheNameOpened() {
        FileManagerHarness harness;
        harness.ShowStore1("10.66.1.2", {"Public"});
        harness.window->UsbList->selectRow(0);

        harness.window->UsbList->item(0, 0)->setText(QStringLiteral("Renamed by hand"));

        QCOMPARE(harness.Tooltip(), QStringLiteral("smb://10.66.1.2/Renamed%20by%20hand"));
        harness.window->Btn_FileShare->click();
        QCOMPARE(harness.asked, std::vector<QString>{QStringLiteral("smb://10.66.1.2/Renamed%20by%20hand")});
    }

    void whereNothingCouldOpenABoxShowsTheAddress_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("English")
            << 0 << "No file manager could open the shared folder. Type its address into one:";
        QTest::newRow("Simplified Chinese")
            << 1 << "没有文件管理器能打开这个分享资料夹。请把它的地址输入文件管理器：";
        QTest::newRow("Traditional Chinese")
            << 2 << "沒有檔案管理員能開啟這個分享資料夾。請把它的位址輸入檔案管理員：";
    }
    void whereNothingCouldOpenABoxShowsTheAddress() {
        QFETCH(int, language);
        QFETCH(QString, text);
        FileManagerHarness harness;
        harness.openers.sharesOpen = false;
        harness.ShowStore1("10.66.1.2", {"Public"});
        harness.window->Language_Combobox->setCurrentIndex(language);
        emit harness.window->Language_Combobox->activated(language);

        harness.window->Btn_FileShare->click();

        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QCOMPARE(harness.boxes.shown[0].kind, FakeMessageBoxes::Kind::Plain);
        QCOMPARE(harness.boxes.shown[0].text, text + QStringLiteral("\n\nsmb://10.66.1.2/"));
    }

    // The opener tells its outcome later; told during the Refresh wait, its box comes after the wait.
    void aBoxToldDuringTheRefreshWaitComesAfterIt() {
        FileManagerHarness harness;
        harness.ShowStore1("10.66.1.2", {"Public"});
        std::function<void(const corvane::net::ShareOpening&)> pending;
        harness.window->SetShareOpener([&](const QString&, const auto& done) { pending = done; });
        harness.window->Btn_FileShare->click();
        QVERIFY(pending);
        std::size_t boxesDuringWait = 99;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                pending(corvane::net::ShareOpening{});
                boxesDuringWait = harness.boxes.shown.size();
            },
            Qt::QueuedConnection);

        harness.window->Btn_Refresh->click();

        QCOMPARE(boxesDuringWait, std::size_t{0});
        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QVERIFY(harness.boxes.shown[0].text.endsWith(QStringLiteral("\n\nsmb://10.66.1.2/")));
    }

    void ctrlOOpensAndReturnOnAFolderRowOpensThatFolder() {
        FileManagerHarness harness;
        harness.ShowStore1("10.66.1.2", {"Public", "Media"});
        TfrmMain& window = *harness.window;
        QVERIFY(QTest::qWaitForWindowActive(&window));

        window.List_Device->setFocus();
        QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(harness.asked, std::vector<QString>{QStringLiteral("smb://10.66.1.2/")});

        // A held Return opens once; Enter on the keypad is Return too.
        window.UsbList->setFocus();
        window.UsbList->setCurrentCell(1, 0);
        QTest::simulateEvent(window.UsbList, true, Qt::Key_Return, Qt::NoModifier, QString(), false);
        QTest::simulateEvent(window.UsbList, true, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QTest::simulateEvent(window.UsbList, false, Qt::Key_Return, Qt::NoModifier, QString(), false);
        QTest::keyClick(window.UsbList, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(harness.asked, (std::vector<QString>{QStringLiteral("smb://10.66.1.2/"),
                                                      QStringLiteral("smb://10.66.1.2/Media"),
                                                      QStringLiteral("smb://10.66.1.2/Media")}));
        // No editor took the key: the focus stays in the table.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window.UsbList));
    }

    // Return that ends an edit of a folder's name in place keeps the new name and opens nothing.
    void returnEndingAnEditOpensNothing() {
        FileManagerHarness harness;
        harness.ShowStore1("10.66.1.2", {"Public"});
        QTableWidget* table = harness.window->UsbList;
        QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
        table->setFocus();
        table->setCurrentCell(0, 0);
        table->editItem(table->item(0, 0));
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != nullptr && editor != table);

        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("2"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();

        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Public2"));
        QVERIFY(harness.asked.empty());
    }

    // The name is edited in place by the gestures of any item view, on any cell of its row; only Return
    // opens.
    void theUsualGesturesEditTheNameAndOpenNothing_data() {
        QTest::addColumn<bool>("doubleClick");  // else F2
        QTest::addColumn<int>("column");
        QTest::newRow("a double click on the name") << true << 0;
        QTest::newRow("a double click on the free space") << true << 2;
        QTest::newRow("F2 on the name") << false << 0;
        QTest::newRow("F2 on the space") << false << 1;
    }
    void theUsualGesturesEditTheNameAndOpenNothing() {
        QFETCH(bool, doubleClick);
        QFETCH(int, column);
        FileManagerHarness harness;
        harness.ShowStore1("10.66.1.2", {"Public", "Media"});
        QTableWidget* table = harness.window->UsbList;
        QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
        table->setFocus();

        if (doubleClick) {
            // Through the window, as the desktop delivers it: press, release, press, double click.
            const QPoint cell = table->visualItemRect(table->item(1, column)).center();
            QTest::mouseDClick(harness.window->windowHandle(), Qt::LeftButton, {},
                               table->viewport()->mapTo(harness.window.get(), cell));
        } else {
            table->setCurrentCell(1, column);
            QTest::keyClick(table, Qt::Key_F2);
        }

        QWidget* editor = table->indexWidget(table->model()->index(1, 0));
        QVERIFY(editor != nullptr);
        QCOMPARE(QApplication::focusWidget(), editor);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("2"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Media2"));
        QVERIFY(harness.asked.empty());
        QVERIFY(harness.boxes.shown.empty());
    }
};

QTEST_MAIN(FileShareTest)
#include "FileShareTest.moc"
