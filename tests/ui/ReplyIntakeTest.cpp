// The read handler on the window: the trace, which datagrams are replies, the records applied to the
// window's controls, and what follows a reply.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

#include "WindowHarness.h"
#include "ui/ImageButton.h"

using corvane::testing::Elements;
using corvane::testing::EndElement;
using corvane::testing::FakeMessageBoxes;
using corvane::testing::Record;
using corvane::testing::Reply;
using corvane::testing::SubFields;
using corvane::testing::WindowHarness;

namespace {

// The first test puts this token into the window directly. Its rows are built before any window
// exists, so the value has to be fixed in advance.
const std::string DetailToken = "20240101129999999";

// An activated window with Store1 listed, selected by the user, and its detail query sent.
struct SelectedDevice : WindowHarness {
    // The click must come last, since only a listed device can be selected. It leaves the detail
    // query running, with the progress bar on, until a reply is accepted.
    SelectedDevice() {
        Activate();
        ReceiveScanReply("Store1", "10.66.1.2");
        ClickDevice(0);
    }
};

// Only the address varies between tests, so the MAC is fixed. Both sub-fields are present because
// the parser gives up a LAN value that lacks the second.
std::string LanRecord(const std::string& ip) {
    return Record("LAN", SubFields({{"IP", ip}, {"MAC", "00:11:22:33:44:55"}}));
}

// The sizes are the same for every folder, so two records from here differ in the folder name
// alone.
std::string FolderRecord(const std::string& folder) {
    return Record("HDDSPACE", SubFields({{"FOLDER", folder}, {"SPACE", "931.5 GB"}, {"FREE", "512.0 GB"}}));
}

// The cell must hold an item: QTableWidget gives null for a cell that was never filled, and the
// result is used directly. Tests therefore compare rowCount() first or know the row from the
// reply.
QString ShownText(const QTableWidget* table, int row, int column) {
    return table->item(row, column)->text();
}

// The text of the tooltip that the pointer resting on the item brings up, as its label shows it: as
// markup when it looks like markup.
QString TooltipOver(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QHelpEvent rest(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &rest);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// What a screen reader hears of the item: its name and its description.
QStringList HeardOf(QListWidget* list, int row) {
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(list)->child(row);
    return {item->text(QAccessible::Name), item->text(QAccessible::Description)};
}

// Whether part, where it stands in text, is drawn left to right in its own order when text is laid out
// as one left-to-right paragraph, its line breaks as a tooltip's: each character right of the one
// before it.
bool DrawnInItsOwnOrder(QString text, const QString& part) {
    const qsizetype at = text.indexOf(part);
    if (at < 0) {
        return false;
    }
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    qreal before = -1;
    for (qsizetype index = at; index < at + part.size(); ++index) {
        const qreal x = layout.lineForTextPosition(int(index)).cursorToX(int(index));
        if (x <= before) {
            return false;
        }
        before = x;
    }
    return true;
}

}  // namespace

class ReplyIntakeTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives the bytes received, the lines they add to the trace and the devices listed
    // afterwards. Any datagram with content is traced with four lines whether it is applied or
    // dropped; only the device count tells the two apart.
    void onlyRepliesToACurrentRequestAreApplied_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("traceLines");
        QTest::addColumn<int>("devices");
        // The token of the first scan in a new window, worked out here because the rows exist
        // before the window does.
        const std::string scanToken = corvane::testing::TestToken(1);
        // Names one device, so a count of 1 means the records were applied and 0 means they were
        // not.
        const std::string records =
            Elements({Record("DEVICE", "Store2"), Record("IP", "10.66.1.3"), EndElement});
        auto row = [](const char* name, const std::string& bytes, int traceLines, int devices) {
            QTest::newRow(name) << QByteArray::fromStdString(bytes) << traceLines << devices;
        };
        row("an empty datagram leaves no trace", "", 0, 0);
        row("a reply to the current scan is applied", Reply(scanToken, records), 4, 1);
        // The same device records are accepted under the detail token too: what a reply may
        // contain does not depend on which of the two requests it answers.
        row("a reply to the current detail query is applied", Reply(DetailToken, records), 4, 1);
        // ASCII ACK is 0x06. Here 0x05 stands in its place, while the token and the records are
        // the ones that are otherwise accepted.
        row("a datagram that does not start with ACK is dropped", "\x05" + scanToken + records, 4, 0);
        std::string unprintable = scanToken;
        // 0x1F is 31, the highest value below the limit of 32. The token keeps its length.
        unprintable[5] = '\x1F';
        row("a token byte below 32 drops the datagram", Reply(unprintable, records), 4, 0);
        // Leaves out the first character, so the token is one shorter than the current one
        // although the rest of it agrees.
        row("a token that differs in length is dropped", Reply(scanToken.substr(1), records), 4, 0);
        row("a token of another scan is dropped", Reply(corvane::testing::TestToken(7), records), 4, 0);
        // A request carries the current scan token as well, but it is not built as a reply. It is
        // traced like any other datagram and lists nothing.
        row("Corvane's own scan coming back is no reply",
            corvane::protocol::BuildRequest(scanToken, corvane::protocol::CommandScan), 4, 0);
    }
    void onlyRepliesToACurrentRequestAreApplied() {
        QFETCH(QByteArray, datagram);
        QFETCH(int, traceLines);
        QFETCH(int, devices);
        WindowHarness harness;
        harness.Activate();
        // Makes a detail token current without a selection or a query, so both kinds of reply can
        // be tried on the same empty list.
        harness.window->DetailToken = DetailToken;
        // Activation may have written lines of its own, so the new ones are counted and indexed
        // from here.
        const std::size_t traceBefore = harness.window->Memo1.Lines().size();

        harness.endpoint.Receive(datagram.toStdString());

        const auto& trace = harness.window->Memo1.Lines();
        QCOMPARE(trace.size(), traceBefore + static_cast<std::size_t>(traceLines));
        // An empty datagram adds nothing, so there would be no element at traceBefore to read.
        if (traceLines > 0) {
            QCOMPARE(trace[traceBefore], std::string("=======New Record======="));
            // The second line names the sender. Receive is given only bytes here, so the fake
            // endpoint's default address appears.
            QCOMPARE(trace[traceBefore + 1], std::string("0.0.0.0:6666"));
        }
        QCOMPARE(harness.window->List_Device->count(), devices);
        QCOMPARE(harness.window->Devices.Count(), static_cast<std::size_t>(devices));
    }

    // The counterpart to the tests in detail mode: an accepted reply enables the button and runs
    // the disk check only once a device has been selected.
    void aScanReplyBeforeAnyDetailQueryChangesNothingElse() {
        WindowHarness harness;
        harness.Activate();
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        QCOMPARE(harness.window->List_Device->item(0)->text(), QStringLiteral("Store1"));
        QVERIFY(!harness.window->Btn_Access->isEnabled());
        QVERIFY(harness.boxes.shown.empty());
    }

    // The bytes are read as UTF-8 where they are valid UTF-8, otherwise as GBK, and what GBK
    // cannot read becomes U+FFFD.
    void deviceTextsAreShownAsTheirBytesSay_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain ASCII") << QByteArray("Store1") << QStringLiteral("Store1");
        QTest::newRow("UTF-8 Chinese") << QByteArray("存储一号") << QStringLiteral("存储一号");
        QTest::newRow("markup stays text")
            << QByteArray("<b>Store</b><img src=x>") << QStringLiteral("<b>Store</b><img src=x>");
        // 0xB4 cannot begin a UTF-8 character, so these bytes are taken as two GBK characters
        // followed by ASCII. The space also ends the \xA2 escape, which would otherwise take in
        // the digit 1.
        QTest::newRow("GBK Chinese") << QByteArray("\xB4\xE6\xB4\xA2 1") << QStringLiteral("存储 1");
        // B4 E6 is one GBK character; FF begins none and is shown as the replacement character.
        QTest::newRow("bytes that are no text") << QByteArray("\xB4\xE6\xFF") << QStringLiteral("存\uFFFD");
    }
    void deviceTextsAreShownAsTheirBytesSay() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        // Store1 already holds row 0 and is selected. The device under test is therefore listed in
        // row 1, while the detail reply fills the record of row 0.
        SelectedDevice harness;
        harness.endpoint.Receive(
            Reply(harness.window->ScanToken,
                  Elements({Record("DEVICE", name.toStdString()), Record("IP", "10.66.1.9"), EndElement})));
        // Uses the same bytes as LAN address and as folder name, so the list, an edit field and a
        // table cell all have to decode them alike.
        harness.ReceiveDetailReply(
            Elements({LanRecord(name.toStdString()), FolderRecord(name.toStdString())}));

        QCOMPARE(harness.window->List_Device->item(1)->text(), shown);
        QCOMPARE(harness.window->Edt_LAN_IP->text(), shown);
        QCOMPARE(ShownText(harness.window->UsbList, 0, 0), shown);
        // What the table keeps is read back from the controls: the bytes received, whatever they decode to.
        QCOMPARE(harness.window->Devices.At(0)->LanIP, name.toStdString());
        // Text made from the undecodable bytes could not be turned back into them, so a match
        // shows that the record holds the received bytes and not the displayed text.
        QCOMPARE(harness.window->Devices.At(0)->Folders.at(0).Folder, name.toStdString());
    }

    // Beside Store1 at 10.66.1.2, a second device at 10.66.1.3.
    void eachDeviceItemTellsItsNameAndAddress_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("another name") << QByteArray("Store2") << QStringLiteral("Store2");
        QTest::newRow("the same name") << QByteArray("Store1") << QStringLiteral("Store1");
        const QByteArray longName = "Storage in the basement beside the heating, " + QByteArray(80, 'x');
        QTest::newRow("a name longer than the list is wide") << longName << QString::fromLatin1(longName);
        QTest::newRow("GBK Chinese") << QByteArray("\xB4\xE6\xB4\xA2 1") << QStringLiteral("存储 1");
        QTest::newRow("markup stays text")
            << QByteArray("<b>Store</b><img src=x>") << QStringLiteral("<b>Store</b><img src=x>");
    }
    void eachDeviceItemTellsItsNameAndAddress() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        WindowHarness harness;
        harness.Activate();
        harness.window->show();
        QListWidget* list = harness.window->List_Device;
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        harness.ReceiveScanReply(name.toStdString(), "10.66.1.3");

        const QString told = shown + QStringLiteral("\n10.66.1.3");
        QCOMPARE(TooltipOver(list, 1), told);
        QCOMPARE(HeardOf(list, 1), QStringList({shown, told}));
        QCOMPARE(HeardOf(list, 0),
                 QStringList({QStringLiteral("Store1"), QStringLiteral("Store1\n10.66.1.2")}));
    }

    // Whatever directional characters a name holds, the address below it in the tooltip and in what a
    // screen reader hears reads as it is; the name itself is listed as sent.
    void aNameCannotTurnItsAddressRound_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("a right-to-left override") << QStringLiteral("\u202EStore");
        QTest::newRow("a right-to-left embedding") << QStringLiteral("\u202BStore");
        QTest::newRow("Hebrew letters") << QStringLiteral("\u05D0\u05D1\u05D2");
        QTest::newRow("Arabic letters and digits") << QStringLiteral("\u0645\u062E\u0632\u0646 \u0661\u0662");
        QTest::newRow("an isolate closed early, then an override")
            << QStringLiteral("Store\u2069\u2069\u202E");
        QTest::newRow("a right-to-left isolate left open") << QStringLiteral("\u2067Store \u202E");
    }
    void aNameCannotTurnItsAddressRound() {
        QFETCH(QString, name);
        WindowHarness harness;
        harness.Activate();
        harness.window->show();
        QListWidget* list = harness.window->List_Device;
        harness.ReceiveScanReply(name.toStdString(), "10.66.3.70");

        QCOMPARE(list->item(0)->text(), name);
        const QString tooltip = TooltipOver(list, 0);
        QVERIFY2(DrawnInItsOwnOrder(tooltip, QStringLiteral("10.66.3.70")), qPrintable(tooltip));
        const QStringList heard = HeardOf(list, 0);
        QCOMPARE(heard.at(0), name);
        QVERIFY2(DrawnInItsOwnOrder(heard.at(1), QStringLiteral("10.66.3.70")), qPrintable(heard.at(1)));
        QVERIFY(heard.at(1).contains(name));
    }

    // Two folder names that differ only in bytes that are no text show alike, and are two folders.
    void foldersThatShowAlikeAreBothListed() {
        SelectedDevice harness;
        corvane::ui::TfrmMain& window = *harness.window;
        // Three folders come in and two stay: the first and third are the same bytes, while the
        // second ends in FE instead of FF. Duplicates are thus judged by bytes and not by the text
        // shown.
        harness.ReceiveDetailReply(
            Elements({Record("ACCESS", "http://10.66.1.2/"), FolderRecord("\xB4\xE6\xFF"),
                      FolderRecord("\xB4\xE6\xFE"), FolderRecord("\xB4\xE6\xFF")}));

        QCOMPARE(window.UsbList->rowCount(), 2);
        QCOMPARE(ShownText(window.UsbList, 0, 0), ShownText(window.UsbList, 1, 0));
        QCOMPARE(window.Devices.At(0)->Folders.size(), std::size_t{2});
        QCOMPARE(window.Devices.At(0)->Folders.at(1).Folder, std::string("\xB4\xE6\xFE"));
    }

    // Devices beyond the bound are dropped, and the trace tells so once a search, not once a reply.
    void devicesOverTheBoundAreDroppedWithOneTraceLine() {
        WindowHarness harness;
        harness.Activate();
        const std::size_t bound = corvane::protocol::MaxDevicesPerSearch;
        // Sends two devices more than fit. Each has its own name and address, so none is taken for
        // a repeat: device 4097, for instance, gets 10.67.16.97. Dividing by 250 keeps the last
        // part of the address below 250.
        for (std::size_t device = 0; device < bound + 2; ++device) {
            harness.ReceiveScanReply(
                "Device" + std::to_string(device),
                "10.67." + std::to_string(device / 250) + "." + std::to_string(device % 250));
        }

        QCOMPARE(harness.window->List_Device->count(), static_cast<int>(bound));
        QCOMPARE(harness.window->Devices.Count(), bound);
        const auto& trace = harness.window->Memo1.Lines();
        // Two devices were dropped but one line is written. The text holds the bound as a literal,
        // so it has to change together with MaxDevicesPerSearch.
        QCOMPARE(std::count(trace.begin(), trace.end(), "Devices beyond 4096 in one search are dropped."), 1);
        // The last reply is one of the dropped ones, and it is still traced in full.
        QCOMPARE(trace.back().substr(0, 4), std::string("Hex:"));  // the last reply's own lines came after it
    }

    void aDetailReplyFillsTheFieldsFoldersAndTable() {
        SelectedDevice harness;
        corvane::ui::TfrmMain& window = *harness.window;
        // The reply goes to the selected device, so its values reach the controls and record 0 of
        // the table together.
        harness.ReceiveDetailReply(corvane::testing::ExampleGetRecordPart());

        QCOMPARE(window.Edt_LAN_IP->text(), QStringLiteral("192.168.1.20"));
        QCOMPARE(window.Edt_LAN_MAC->text(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(window.Edt_WAN_IP->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(window.Edt_WAN_MAC->text(), QStringLiteral("00:11:22:33:44:56"));
        QCOMPARE(window.UsbList->rowCount(), 2);
        QCOMPARE(ShownText(window.UsbList, 1, 0), QStringLiteral("Media"));
        QCOMPARE(ShownText(window.UsbList, 1, 1), QStringLiteral("931.5 GB"));
        QCOMPARE(ShownText(window.UsbList, 1, 2), QStringLiteral("512.0 GB"));
        // Only the folder's name can be edited in place.
        QVERIFY(window.UsbList->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));
        QVERIFY(!window.UsbList->item(0, 1)->flags().testFlag(Qt::ItemIsEditable));
        const corvane::model::TDeviceInfo& device = *window.Devices.At(0);
        QVERIFY(device.DetailsKnown);
        // The page address has no field of its own in the window, so it can be checked only in the
        // record.
        QCOMPARE(device.AccessUrl, std::string("http://192.168.1.20/"));
        QCOMPARE(device.WanMac, std::string("00:11:22:33:44:56"));
        QCOMPARE(device.Folders.size(), std::size_t{2});
    }

    // The table goes by position and the record by name. FREE comes first and lands in column 1,
    // the first SPACE lands in column 2, and the second SPACE finds no column left but still
    // overwrites the stored value, giving 3 GB.
    void subItemsFillTheColumnsInTheOrderTheyCome() {
        SelectedDevice harness;
        const std::string freeFirst =
            Record("HDDSPACE",
                   SubFields({{"FOLDER", "Public"}, {"FREE", "1 GB"}, {"SPACE", "2 GB"}, {"SPACE", "3 GB"}}));
        harness.ReceiveDetailReply(freeFirst);

        QCOMPARE(ShownText(harness.window->UsbList, 0, 1), QStringLiteral("1 GB"));
        QCOMPARE(ShownText(harness.window->UsbList, 0, 2), QStringLiteral("2 GB"));
        QCOMPARE(harness.window->Devices.At(0)->Folders.at(0).Space, std::string("3 GB"));
    }

    void anAcceptedReplyEndsARunningDetailQuery() {
        SelectedDevice harness;
        corvane::ui::TfrmMain& window = *harness.window;
        QVERIFY(window.JvProgressBar1->isVisibleTo(&window));

        // An answer to a copy of the scan's request, from the device already listed, leaves it running.
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        QVERIFY(window.JvProgressBar1->isVisibleTo(&window));
        QVERIFY(!window.List_Device->isEnabled());

        // A late first answer to the scan ends it as well as the GET answer would.
        harness.ReceiveScanReply("Store2", "10.66.1.3");

        QVERIFY(window.JvProgressBar1->isHidden());
        QVERIFY(!window.JvTimer1->isActive());
        QVERIFY(window.List_Device->isEnabled());
        QVERIFY(window.Btn_Access->isEnabled());
    }

    // Records take effect as they are read, so the address that came before the break stays in its
    // field. The steps after a complete reply are skipped: the query goes on running, the button
    // stays disabled and no disk notice appears, although there is an address and no folder. The
    // literal is split because \x1D would otherwise absorb the digits that follow it.
    void aReplyGivenUpByTheParserHasNoAftermath() {
        SelectedDevice harness;
        // A LAN value without its second sub-field.
        harness.ReceiveDetailReply(Record("LAN",
                                          "IP\x1D"
                                          "10.66.1.2"));

        QCOMPARE(harness.window->Edt_LAN_IP->text(), QStringLiteral("10.66.1.2"));
        QVERIFY(!harness.window->JvProgressBar1->isHidden());
        QVERIFY(!harness.window->Btn_Access->isEnabled());
        QVERIFY(harness.boxes.shown.empty());
    }

    // English, and no selection at all, give a plain box without a caption; both Chinese languages
    // give a message dialog with a translated one. The kind of box is therefore compared along
    // with the text.
    void theDiskNoticeSpeaksTheSelectedLanguage_data() {
        QTest::addColumn<int>("itemIndex");
        QTest::addColumn<FakeMessageBoxes::Kind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 0 << FakeMessageBoxes::Kind::Plain << QString()
                                 << QStringLiteral("HDD is not initialized");
        QTest::newRow("Simplified Chinese") << 1 << FakeMessageBoxes::Kind::MessageDialog
                                            << QStringLiteral("讯息") << QStringLiteral("硬盘尚未初始化");
        QTest::newRow("Traditional Chinese") << 2 << FakeMessageBoxes::Kind::MessageDialog
                                             << QStringLiteral("訊息") << QStringLiteral("硬碟尚未初始化");
        QTest::newRow("no language selected")
            << -1 << FakeMessageBoxes::Kind::Plain << QString() << QStringLiteral("HDD is not initialized");
    }
    void theDiskNoticeSpeaksTheSelectedLanguage() {
        QFETCH(int, itemIndex);
        QFETCH(FakeMessageBoxes::Kind, kind);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        SelectedDevice harness;
        harness.window->Language_Combobox->setCurrentIndex(itemIndex);

        // A LAN address without any folder is the condition that brings up the notice.
        harness.ReceiveDetailReply(Elements({LanRecord("10.66.1.2"), EndElement}));

        QVERIFY(harness.window->Btn_Access->isEnabled());
        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QCOMPARE(harness.boxes.shown[0].kind, kind);
        QCOMPARE(harness.boxes.shown[0].caption, caption);
        QCOMPARE(harness.boxes.shown[0].text, text);
    }

    // The notice needs both a LAN address that is not blank and an empty folder list. The first
    // row meets both conditions and shows that the notice can appear; each of the others takes one
    // of them away.
    void noDiskNoticeWithAFolderOrWithoutALanAddress_data() {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<int>("notices");
        QTest::newRow("a LAN address and no folder")
            << QByteArray::fromStdString(LanRecord("10.66.1.2")) << 1;
        QTest::newRow("a LAN address and a folder")
            << QByteArray::fromStdString(Elements({LanRecord("10.66.1.2"), FolderRecord("Public")})) << 0;
        // Spaces and tabs alone count as no address.
        QTest::newRow("a blank LAN address") << QByteArray::fromStdString(LanRecord(" \t ")) << 0;
        QTest::newRow("no LAN record, so the field is still empty")
            << QByteArray::fromStdString(EndElement) << 0;
    }
    void noDiskNoticeWithAFolderOrWithoutALanAddress() {
        QFETCH(QByteArray, records);
        QFETCH(int, notices);
        SelectedDevice harness;
        harness.ReceiveDetailReply(records.toStdString());
        QCOMPARE(harness.boxes.shown.size(), static_cast<std::size_t>(notices));
    }

    // Repeats are dropped within one reply and also across two. Public, Media, Public gives two
    // rows; Media, Backup then adds only Backup, making three in order of first arrival.
    void aFolderAlreadyShownIsNotListedTwice() {
        SelectedDevice harness;
        harness.ReceiveDetailReply(
            Elements({FolderRecord("Public"), FolderRecord("Media"), FolderRecord("Public"), EndElement}));
        // Still accepted although the first reply ended the query: the detail token stays current
        // after its first answer.
        harness.ReceiveDetailReply(Elements({FolderRecord("Media"), FolderRecord("Backup"), EndElement}));

        QStringList captions;
        for (int row = 0; row < harness.window->UsbList->rowCount(); ++row) {
            captions << ShownText(harness.window->UsbList, row, 0);
        }
        QCOMPARE(captions, (QStringList{"Public", "Media", "Backup"}));
        QCOMPARE(harness.window->Devices.At(0)->Folders.size(), std::size_t{3});
    }

    // A reply accepted in detail mode runs the disk check again, the same detail reply twice included;
    // answers to the copies of the scan's request, from a device already listed, do not.
    void onlyAnswersWithNewsBringTheDiskNoticeBack() {
        SelectedDevice harness;
        const std::string details = Elements({LanRecord("10.66.1.2"), EndElement});
        harness.ReceiveDetailReply(details);
        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});

        harness.ReceiveScanReply("Store1", "10.66.1.2");
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});

        harness.ReceiveDetailReply(details);
        harness.ReceiveScanReply("Store2", "10.66.1.3");

        QCOMPARE(harness.window->List_Device->count(), 2);
        QCOMPARE(harness.boxes.shown.size(), std::size_t{3});
        for (const FakeMessageBoxes::Shown& notice : harness.boxes.shown) {
            QCOMPARE(notice.text, QStringLiteral("HDD is not initialized"));
        }
    }

    void devicesStillArriveWhileTheAboutBoxIsOpen() {
        WindowHarness harness;
        harness.window->show();
        // Stands in for Activate(): the window is really shown and made active, and its scan is
        // then current when the replies arrive.
        QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
        bool aboutWasOpen = false;
        int listedWhileOpen = 0;
        // Has to be set before the click, which does not return while the box is open. The timer
        // fires in the box's own event loop, since no events are processed between here and the
        // click.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            aboutWasOpen = box != nullptr && box->objectName() == QStringLiteral("TfrmAbout");
            harness.ReceiveScanReply("Store1", "10.66.1.2");
            harness.ReceiveScanReply("Store2", "10.66.1.3");
            listedWhileOpen = harness.window->List_Device->count();
            // Closing the box is what lets the click below return. If no box was found, the test
            // goes on to fail at aboutWasOpen instead of using a null pointer.
            if (box != nullptr) {
                box->close();
            }
        });

        harness.window->Btn_About->click();

        QVERIFY(aboutWasOpen);
        QCOMPARE(listedWhileOpen, 2);
        QCOMPARE(harness.window->Devices.Count(), std::size_t{2});
    }

    // The trace is limited in lines and in bytes, and the oldest lines give way to new ones.
    void theTraceKeepsOnlyTheLatestLines() {
        WindowHarness harness;
        harness.Activate();
        const std::size_t bound = corvane::model::TraceLog::DefaultMaxLines;
        // Does not start with ACK, so it is dropped as a reply but still traced.
        const std::string datagram(64, '\x07');
        // Each datagram adds four lines, so the loop offers about four times as many as the trace
        // may keep.
        for (std::size_t i = 0; i < bound; ++i) {
            harness.endpoint.Receive(datagram);
        }
        harness.endpoint.Receive("\x07last");

        const auto& trace = harness.window->Memo1.Lines();
        QVERIFY(trace.size() <= bound);
        // These are the bytes of the word last in hexadecimal. Finding them in the final line
        // shows that the newest datagram was kept when the trace was cut.
        QVERIFY(trace.back().find("6C|61|73|74|") != std::string::npos);
        QVERIFY(harness.window->Memo1.Bytes() <= corvane::model::TraceLog::DefaultMaxBytes);
    }
};

QTEST_MAIN(ReplyIntakeTest)
#include "ReplyIntakeTest.moc"
