// The main window as the user meets it: its controls, the image buttons and the error box's text.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>

#include "WindowHarness.h"
#include "ui/ImageButton.h"
#include "ui/MessageBoxes.h"

using corvane::testing::WindowHarness;
using corvane::ui::ImageButton;

class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void everyControlCarriesItsName_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Image1",
                                 "Image2",
                                 "Image3",
                                 "Btn_Refresh",
                                 "Btn_Access",
                                 "Btn_FileShare",
                                 "Btn_About",
                                 "Btn_Quit",
                                 "Lab_Refresh_List",
                                 "Lab_Access_via_web",
                                 "Lab_File_Share",
                                 "Lab_About",
                                 "Lab_Quit",
                                 "Lab_Basic_Information",
                                 "Line001",
                                 "Line002",
                                 "Line003",
                                 "Line004",
                                 "Line005",
                                 "Lab_WAN_IP",
                                 "Lab_WAN_MAC",
                                 "Lab_LAN_IP",
                                 "Lab_LAN_MAC",
                                 "Lab_Language",
                                 "Edt_WAN_IP",
                                 "Edt_WAN_MAC",
                                 "Edt_LAN_IP",
                                 "Edt_LAN_MAC",
                                 "GBX_Device_List",
                                 "List_Device",
                                 "GBX_USB_Information",
                                 "UsbList",
                                 "Language_Combobox",
                                 "JvProgressBar1",
                                 "JvTimer1"}) {
            // The control's name is also the row's name, so a failure tells which control is
            // missing.
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void everyControlCarriesItsName() {
        QFETCH(QString, name);
        WindowHarness harness;
        // findChild() goes through children at every depth. Asking for QObject rather than QWidget
        // lets a child that is no widget, such as a timer, be found too.
        QVERIFY(harness.window->findChild<QObject*>(name) != nullptr);
    }

    void theWindowHasAFixedSize() {
        WindowHarness harness;
        // Equal minimum and maximum sizes are what keep the user from resizing the window;
        // checking just one of them would leave the other direction open.
        QCOMPARE(harness.window->minimumSize(), QSize(741, 573));
        QCOMPARE(harness.window->maximumSize(), QSize(741, 573));
        QVERIFY(!harness.window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(harness.window->windowTitle(), QStringLiteral("Corvane"));
    }

    void hiddenControlsStayHidden() {
        WindowHarness harness;
        harness.window->show();
        harness.Activate();
        // File Share is shown, with its caption, though disabled until a device's LAN IP is known.
        QVERIFY(harness.window->Btn_FileShare->isVisible());
        QVERIFY(harness.window->Lab_File_Share->isVisible());
        QVERIFY(!harness.window->JvProgressBar1->isVisible());
        // Each language named in its own script, at the item index of its language number.
        const QComboBox* selector = harness.window->Language_Combobox;
        QCOMPARE(selector->count(), 3);
        QCOMPARE(selector->itemText(0), QStringLiteral("English"));
        QCOMPARE(selector->itemText(1), QStringLiteral("简体中文"));
        QCOMPARE(selector->itemText(2), QStringLiteral("繁體中文"));
        QCOMPARE(selector->currentIndex(), 0);
    }

    void aDisabledImageButtonDoesNotReact_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void aDisabledImageButtonDoesNotReact() {
        QFETCH(bool, enabled);
        // The window owns the button and deletes it at the end of the test. It is declared before
        // the spies, so they are gone by then.
        QWidget window;
        auto* button = new ImageButton(QStringLiteral(":/pictures/glyph-cubes.svg"), &window);
        button->setGeometry(0, 0, 120, 90);
        window.show();
        button->setEnabled(enabled);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QSignalSpy entries(button, &ImageButton::PointerEntered);
        QSignalSpy exits(button, &ImageButton::PointerLeft);

        // The enter and leave events are sent by hand, so the result doesn't depend on where the
        // real pointer is. Qt itself withholds mouse presses from a disabled widget but not these
        // two events, so the button has to ignore them on its own.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(button, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        // Two ways to click, one from code and one with the mouse. An enabled button therefore
        // counts 2 clicks and a disabled one 0, while entering and leaving count 1 or 0.
        button->click();
        QTest::mouseClick(button, Qt::LeftButton);

        const int reactions = enabled ? 1 : 0;
        QCOMPARE(entries.count(), reactions);
        QCOMPARE(exits.count(), reactions);
        QCOMPARE(clicks.count(), 2 * reactions);
    }

    void aHintShowsDeviceTextAsItIs_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("an address") << QStringLiteral("http://10.66.1.20/");
        // If the text were taken as markup, the tags would vanish and the entity would shrink to a
        // single ampersand. All of it has to come back character for character.
        QTest::newRow("markup") << QStringLiteral("<b>bold</b> <img src=x> &amp;");
        QTest::newRow("Chinese") << QStringLiteral("http://书房存储/");
    }
    void aHintShowsDeviceTextAsItIs() {
        QFETCH(QString, text);
        ImageButton button(QStringLiteral(":/pictures/glyph-access.svg"), nullptr);
        button.SetPlainHint(text);
        // A text document reads the tool tip as rich text, and its plain text is what the user
        // would see. Comparing that, not the tool tip's source, leaves the way of escaping open.
        QTextDocument shown;
        shown.setHtml(button.toolTip());
        QCOMPARE(shown.toPlainText(), text);
        // An empty hint must leave no markup behind: Qt shows no tip for an empty string, but
        // would for an empty element.
        button.SetPlainHint(QString());
        QVERIFY(button.toolTip().isEmpty());
    }

    void theErrorBoxEndsASentenceWithAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The rows fit one rule: a full stop is added when the last character's code is above that
        // of the full stop, 46. The letter e is 101 and the digit 0 is 48, so both get one; the
        // closing bracket is 41 and the line feed 10, so neither does.
        QTest::newRow("a letter at the end") << "Endpoint is not active"
                                             << "Endpoint is not active.";
        QTest::newRow("a digit at the end") << "Invalid port 70000"
                                            << "Invalid port 70000.";
        // Qt Test turns these narrow strings into QString as UTF-8, so the file has to stay in
        // that encoding.
        QTest::newRow("a Chinese character at the end") << "硬盘"
                                                        << "硬盘.";
        QTest::newRow("a full stop already") << "Not all bytes sent."
                                             << "Not all bytes sent.";
        QTest::newRow("a bracket sorts before the full stop") << "Error (13)"
                                                              << "Error (13)";
        QTest::newRow("a line break sorts before it too") << "Socket Error # 101\r\n"
                                                          << "Socket Error # 101\r\n";
        // There is no last character to look at here, and the text stays empty rather than
        // becoming a lone full stop.
        QTest::newRow("nothing at all") << ""
                                        << "";
    }
    void theErrorBoxEndsASentenceWithAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(corvane::ui::ErrorBoxText(message), shown);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
