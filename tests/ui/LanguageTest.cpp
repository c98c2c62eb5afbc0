// The interface language: the sixteen captions in each language, labels fitted to their new text, the
// accessible names that follow the captions, and a selector that does nothing before the first activation.
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <utility>
#include <vector>

#include "WindowHarness.h"
#include "ui/ImageButton.h"

using corvane::testing::WindowHarness;
using corvane::ui::TfrmMain;

namespace {

// The controls whose captions change, in the order of the captions below; the last three captions are
// the folder list's column headers.
const QStringList CaptionedControls = {
    "Lab_Refresh_List",      "Lab_Access_via_web", "Lab_File_Share",     "Lab_About",  "Lab_Quit",
    "Lab_Basic_Information", "Lab_LAN_IP",         "Lab_LAN_MAC",        "Lab_WAN_IP", "Lab_WAN_MAC",
    "Lab_Language",          "GBX_Device_List",    "GBX_USB_Information"};

// The place in this list is the caption's number throughout: 0 to 10 are labels, 11 and 12 the
// titles of the group boxes, 13 to 15 the column headers. The translated lists in the data must
// keep the same order.
const QStringList English = {
    "Refresh List",      "Access via web", "File Share",         "About",   "Quit",
    "Basic Information", "LAN IP:",        "LAN MAC:",           "WAN IP:", "WAN MAC:",
    "Language",          "Device List",    "Folder Information", "Folder",  "Space",
    "Free Space"};

// Each control a user works with, and the caption (by its place above) that names it to assistive tools.
const std::vector<std::pair<const char*, int>> NamedByCaption = {
    {"Btn_Refresh", 0}, {"Btn_Access", 1},   {"Btn_FileShare", 2}, {"Btn_About", 3},
    {"Btn_Quit", 4},    {"Edt_LAN_IP", 6},   {"Edt_LAN_MAC", 7},   {"Edt_WAN_IP", 8},
    {"Edt_WAN_MAC", 9}, {"List_Device", 11}, {"UsbList", 12},      {"Language_Combobox", 10}};

QStringList ShownCaptions(const TfrmMain& window) {
    QStringList shown;
    for (const QString& name : CaptionedControls) {
        // The typed lookup gives null for the two GBX_ names, which are group boxes and not
        // labels, so those are looked up again for their title.
        if (const auto* label = window.findChild<QLabel*>(name)) {
            shown << label->text();
        } else {
            shown << window.findChild<QGroupBox*>(name)->title();
        }
    }
    // Columns 0 to 2 supply captions 13 to 15, which completes the sixteen in the order of the
    // expected lists.
    for (int column = 0; column < 3; ++column) {
        shown << window.UsbList->horizontalHeaderItem(column)->text();
    }
    return shown;
}

// Each label's name with its place and size, so that a difference names the label that moved.
QStringList LabelGeometries(const TfrmMain& window) {
    QStringList geometries;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QRect shown = label->geometry();
        geometries << QStringLiteral("%1 at %2,%3 %4x%5")
                          .arg(label->objectName())
                          .arg(shown.x())
                          .arg(shown.y())
                          .arg(shown.width())
                          .arg(shown.height());
    }
    // Sorted by name, so two lists compare equal whenever the geometries do, whatever order the
    // labels are found in.
    geometries.sort();
    return geometries;
}

// The change event as the platform raises it when the user picks an item.
void PickLanguage(TfrmMain& window, int itemIndex) {
    // Setting the index from code does not emit activated, so the signal is emitted by hand. The
    // index comes first, so that a handler reading the selector already finds the new item.
    window.Language_Combobox->setCurrentIndex(itemIndex);
    emit window.Language_Combobox->activated(itemIndex);
}

// Asks through the accessibility interface, as a screen reader does, and not for the
// accessibleName property alone.
QString AccessibleName(QObject* control) {
    return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
  private slots:
    void everyCaptionSpeaksTheLanguagePicked_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("English") << 0 << English;
        QTest::newRow("Simplified Chinese")
            << 1 << QStringList{"搜寻设备",    "进入管理网页",      "分享资料夹",  "关于",
                                "离开",        "基本资讯",          "对内网卡IP:", "对内网卡网卡号码:",
                                "对外网卡IP:", "对外网卡网卡号码:", "语系",        "设备列表",
                                "目录资讯",    "目录名称",          "总容量",      "剩余容量"};
        QTest::newRow("Traditional Chinese")
            << 2 << QStringList{"搜尋設備",     "進入管理網頁",      "分享資料夾",   "關於",
                                "離開",         "基本資訊",          "對內網卡 IP:", "對內網卡網卡號碼:",
                                "對外網卡 IP:", "對外網卡網卡號碼:", "語系",         "設備列表",
                                "目錄資訊",     "目錄名稱",          "總容量",       "剩餘容量"};
    }
    void everyCaptionSpeaksTheLanguagePicked() {
        QFETCH(int, language);
        QFETCH(QStringList, captions);
        WindowHarness harness;
        TfrmMain& window = *harness.window;
        // Has to come before the first pick, because the selector has no effect until the window
        // has been activated.
        harness.Activate();
        // Picks another language first: 0 goes by way of 1, 1 by way of 2, and 2 by way of 0.
        // Without this the English row would pass even if picking a language did nothing, as the
        // window starts in English.
        PickLanguage(window, (language + 1) % 3);

        PickLanguage(window, language);

        QCOMPARE(window.LanguageIndex, language);
        QCOMPARE(ShownCaptions(window), captions);
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            // A label narrower than its size hint would cut off its new text. The message names
            // the label concerned.
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        }
        for (const auto& [control, caption] : NamedByCaption) {
            // For example Btn_Quit has place 4, so it must be called "Quit" in English and "离开" in
            // Simplified Chinese.
            QCOMPARE(window.findChild<QWidget*>(control)->accessibleName(), captions[caption]);
        }
        QCOMPARE(AccessibleName(window.Btn_Refresh), captions[0]);
        QCOMPARE(AccessibleName(window.Edt_LAN_IP), captions[6]);
        QCOMPARE(AccessibleName(window.List_Device), captions[11]);
        // The selector keeps its name whichever item it shows; the item is its value.
        QAccessibleInterface* selector = QAccessible::queryAccessibleInterface(window.Language_Combobox);
        QCOMPARE(selector->text(QAccessible::Name), captions[10]);
        QCOMPARE(selector->text(QAccessible::Value), window.Language_Combobox->currentText());
        // The first accessible child of a combo box is its list of items. Each language is written
        // in its own script there, so the third item reads the same whatever language is picked.
        QAccessibleInterface* items = selector->child(0);
        QCOMPARE(items->childCount(), 3);
        QCOMPARE(items->child(2)->text(QAccessible::Name), QStringLiteral("繁體中文"));
    }

    void theKeyboardPicksALanguageToo() {
        WindowHarness harness;
        harness.Activate();
        // A real key press moves from item 0 to item 1 and makes the selector emit activated
        // itself, so this goes without PickLanguage.
        QTest::keyClick(harness.window->Language_Combobox, Qt::Key_Down);
        QCOMPARE(harness.window->LanguageIndex, 1);
        QCOMPARE(harness.window->Lab_Quit->text(), QStringLiteral("离开"));
    }

    void backToEnglishRestoresTheWindowAsItStarted() {
        WindowHarness harness;
        TfrmMain& window = *harness.window;
        harness.Activate();
        const QStringList geometries = LabelGeometries(window);

        PickLanguage(window, 1);
        PickLanguage(window, 2);
        // Makes sure that the languages in between did move or resize labels; otherwise the
        // comparison at the end would prove nothing.
        QVERIFY(LabelGeometries(window) != geometries);
        PickLanguage(window, 0);

        QCOMPARE(ShownCaptions(window), English);
        QCOMPARE(LabelGeometries(window), geometries);
    }

    void aChangeBeforeTheFirstActivationChangesNothing() {
        WindowHarness harness;
        TfrmMain& window = *harness.window;
        const QStringList geometries = LabelGeometries(window);

        // Activate() has not been called, so this pick must leave the index, the captions and the
        // label places as they were.
        PickLanguage(window, 2);

        QCOMPARE(window.LanguageIndex, 0);
        QCOMPARE(ShownCaptions(window), English);
        QCOMPARE(LabelGeometries(window), geometries);
        QCOMPARE(AccessibleName(window.Btn_Access), QStringLiteral("Access via web"));
    }

    void anItemOutsideTheLanguagesKeepsTheLanguageShown() {
        WindowHarness harness;
        TfrmMain& window = *harness.window;
        harness.Activate();
        PickLanguage(window, 2);

        // An index of -1 stands for no item. It selects no language, so the one picked before has
        // to stay, in the index as well as in the captions.
        PickLanguage(window, -1);

        QCOMPARE(window.LanguageIndex, 2);
        QCOMPARE(window.Lab_LAN_IP->text(), QStringLiteral("對內網卡 IP:"));
    }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
