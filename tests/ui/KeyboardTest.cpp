// The window by keyboard alone: the focus chain, the image buttons' keys and shortcuts, and the focus of
// the device list across a detail query.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "WindowHarness.h"
#include "ui/ImageButton.h"

using corvane::testing::ExampleGetRecordPart;
using corvane::testing::WindowHarness;
using corvane::ui::ImageButton;
using corvane::ui::TfrmMain;

namespace {

// An activated window on screen and in front, listing Store1 and Store2, JvTimer1 ticking every
// millisecond.
struct ActiveWindow : WindowHarness {
    // A constructor has no result to hand back, so the outcome of the wait goes into activated.
    // Each test checks it with QVERIFY before sending keys, because without an active window there
    // is no focus widget to send them to.
    ActiveWindow() {
        window->SetDetailTickInterval(std::chrono::milliseconds(1));
        window->show();
        activated = QTest::qWaitForWindowActive(window.get());
        ReceiveScanReply("Store1", "10.66.1.2");
        ReceiveScanReply("Store2", "10.66.1.3");
    }
    // Null while no widget of the application holds the keyboard focus, so check activated before
    // passing the result to keyClick.
    QWidget* Focused() const { return QApplication::focusWidget(); }
    bool activated = false;
};

// QRect's right() and bottom() are the last coordinates inside the rectangle, not one past it,
// hence the <= in both loops. The area must lie inside both images, since pixel() has no valid
// result outside them.
int ChangedPixels(const QImage& one, const QImage& other, const QRect& area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            changed += one.pixel(x, y) != other.pixel(x, y) ? 1 : 0;
        }
    }
    return changed;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
  private slots:
    void tabVisitsTheListsTheSelectorAndTheEnabledButtons_data() {
        QTest::addColumn<bool>("accessEnabled");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QStringList>("visited");
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QPoint>("currentCell");  // of the folder table: column, row; (-1, -1) for none
        const QStringList withoutAccess = {"UsbList",   "Language_Combobox", "Btn_Refresh",
                                           "Btn_About", "Btn_Quit",          "List_Device"};
        QStringList withAccess = withoutAccess;
        withAccess.insert(3, QStringLiteral("Btn_Access"));
        // With a device's details shown, File Share follows Access via web.
        QStringList withShares = withAccess;
        withShares.insert(4, QStringLiteral("Btn_FileShare"));
        const auto backwardsOf = [](QStringList chain) {
            std::reverse(chain.begin(), chain.end());
            return chain.mid(1) << QStringLiteral("List_Device");
        };
        const QPoint none(-1, -1);
        QTest::newRow("Access via web disabled after the first search")
            << false << Qt::Key_Tab << withoutAccess << false << none;
        QTest::newRow("Access via web enabled by an answer")
            << true << Qt::Key_Tab << withAccess << false << none;
        QTest::newRow("Shift+Tab goes the other way")
            << true << Qt::Key_Backtab << backwardsOf(withAccess) << false << none;
        // The table is one stop, whichever of its cells is current.
        QTest::newRow("folders shown, no cell current") << true << Qt::Key_Tab << withShares << true << none;
        QTest::newRow("folders shown, the first cell current")
            << true << Qt::Key_Tab << withShares << true << QPoint(0, 0);
        QTest::newRow("folders shown, a middle cell current, Shift+Tab")
            << true << Qt::Key_Backtab << backwardsOf(withShares) << true << QPoint(1, 1);
        QTest::newRow("folders shown, the last cell current, Shift+Tab")
            << true << Qt::Key_Backtab << backwardsOf(withShares) << true << QPoint(2, 1);
    }
    void tabVisitsTheListsTheSelectorAndTheEnabledButtons() {
        QFETCH(bool, accessEnabled);
        QFETCH(Qt::Key, key);
        QFETCH(QStringList, visited);
        QFETCH(bool, folders);
        QFETCH(QPoint, currentCell);
        ActiveWindow harness;
        QVERIFY(harness.activated);
        if (folders) {
            harness.ClickDevice(0);
            harness.ReceiveDetailReply(ExampleGetRecordPart());
            QCOMPARE(harness.window->UsbList->rowCount(), 2);
        }
        harness.window->UsbList->setCurrentCell(currentCell.y(), currentCell.x());
        harness.window->Btn_Access->setEnabled(accessEnabled);
        // The window opens with the focus at the start of the chain.
        QCOMPARE(harness.Focused(), harness.window->List_Device);

        QStringList seen;
        for (qsizetype i = 0; i < visited.size(); ++i) {
            QTest::keyClick(harness.Focused(), key);
            seen << harness.Focused()->objectName();
        }
        QCOMPARE(seen, visited);
        QCOMPARE(harness.window->Edt_LAN_IP->focusPolicy(), Qt::ClickFocus);
    }

    // Qt makes the first item current, unselected, when Tab brings the focus in: the first arrow key
    // selects it rather than the one after it.
    void tabThenAnArrowSelectsTheFirstItem_data() {
        QTest::addColumn<bool>("folders");  // else the device list
        QTest::addColumn<Qt::Key>("arrow");
        QTest::newRow("the device list, Down") << false << Qt::Key_Down;
        QTest::newRow("the device list, Up") << false << Qt::Key_Up;
        QTest::newRow("the folder list, Down") << true << Qt::Key_Down;
        QTest::newRow("the folder list, Up") << true << Qt::Key_Up;
    }
    void tabThenAnArrowSelectsTheFirstItem() {
        QFETCH(bool, folders);
        QFETCH(Qt::Key, arrow);
        ActiveWindow harness;
        QVERIFY(harness.activated);
        TfrmMain& window = *harness.window;
        QAbstractItemView* list = window.List_Device;
        if (folders) {
            harness.ClickDevice(1);
            harness.ReceiveDetailReply(ExampleGetRecordPart());
            QCOMPARE(window.UsbList->rowCount(), 2);
            QVERIFY(window.UsbList->selectedItems().isEmpty());
            list = window.UsbList;
        }
        // Tab from the widget before it in the chain.
        QWidget* before = folders ? static_cast<QWidget*>(window.List_Device) : window.Btn_Quit;
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(harness.Focused(), list);

        QTest::keyClick(list, arrow);

        const QModelIndexList selected = list->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front().row(), 0);
        QCOMPARE(list->currentIndex().row(), 0);
        // The next Down goes on from there.
        if (!folders) {
            harness.ReceiveDetailReply(ExampleGetRecordPart());
            QTRY_VERIFY(window.List_Device->isEnabled());
        }
        QTest::keyClick(harness.Focused(), Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().front().row(), 1);
    }

    void shortcutsClickTheirButtons_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("button");
        QTest::newRow("F5 refreshes") << QKeySequence(Qt::Key_F5) << "Btn_Refresh";
        QTest::newRow("Ctrl+R refreshes") << QKeySequence(Qt::CTRL | Qt::Key_R) << "Btn_Refresh";
        QTest::newRow("F1 opens About") << QKeySequence(Qt::Key_F1) << "Btn_About";
        QTest::newRow("Ctrl+Q quits") << QKeySequence(Qt::CTRL | Qt::Key_Q) << "Btn_Quit";
        QTest::newRow("R alone does nothing") << QKeySequence(Qt::Key_R) << "";
    }
    void shortcutsClickTheirButtons() {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, button);
        ActiveWindow harness;
        QVERIFY(harness.activated);
        // The focus is put on the list so that the keys have to work as shortcuts of the window,
        // not as keys typed into a focused button.
        harness.window->List_Device->setFocus();
        // Keyed by object name, so that the data row can say which button is expected to click.
        // QSignalSpy cannot be copied, so the map holds pointers and qDeleteAll frees them at the
        // end.
        QMap<QString, QSignalSpy*> clicks;
        for (ImageButton* each : harness.window->findChildren<ImageButton*>()) {
            clicks[each->objectName()] = new QSignalSpy(each, &QAbstractButton::clicked);
        }
        // The About box is modal: close it as soon as it is open.
        QTimer::singleShot(0, [] {
            // A zero timer fires as soon as events are processed. A modal box runs its own event
            // loop inside the key press, so the box is closed from within that loop and
            // keySequence can return. In rows that open no box the pointer is null and nothing
            // happens.
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
            }
        });
        // Only the difference is compared below, so scans sent before the key press do not count.
        const int scansBefore = harness.ScanRequestsSent();

        QTest::keySequence(harness.Focused(), keys);

        // Checks each button and not just the expected one: exactly one click on the button named
        // by the row, none on the others. A shortcut that fires twice fails as well.
        for (auto each = clicks.cbegin(); each != clicks.cend(); ++each) {
            QCOMPARE((*each)->count(), each.key() == button ? 1 : 0);
        }
        // The click reached the window's handler: Refresh searches again, Quit closes the window.
        QCOMPARE(harness.ScanRequestsSent() - scansBefore, button == QLatin1String("Btn_Refresh") ? 1 : 0);
        QCOMPARE(harness.window->isVisible(), button != QLatin1String("Btn_Quit"));
        qDeleteAll(clicks);
    }

    void aButtonTellsItsShortcutsToScreenReaders_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("description");
        QTest::newRow("Refresh List") << "Btn_Refresh"
                                      << "F5, Ctrl+R";
        QTest::newRow("About") << "Btn_About"
                               << "F1";
        QTest::newRow("Quit") << "Btn_Quit"
                              << "Ctrl+Q";
        QTest::newRow("File Share") << "Btn_FileShare"
                                    << "Ctrl+O";
        QTest::newRow("Access via web: no shortcut, its tooltip as before") << "Btn_Access"
                                                                            << "";
    }
    void aButtonTellsItsShortcutsToScreenReaders() {
        QFETCH(QString, button);
        QFETCH(QString, description);
        WindowHarness harness;
        auto* control = harness.window->findChild<ImageButton*>(button);
        QVERIFY(control != nullptr);
        QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description), description);
        QVERIFY(control->toolTip().isEmpty());
    }

    void spaceAndEnterClickAFocusedButton_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Space") << true << Qt::Key_Space << Qt::KeyboardModifiers() << 1;
        QTest::newRow("Return") << true << Qt::Key_Return << Qt::KeyboardModifiers() << 1;
        // The keypad's key arrives as Key_Enter together with KeypadModifier, so a button that
        // accepted only presses without modifiers would miss it. ControlModifier in the next row
        // has to block the click all the same.
        QTest::newRow("Enter on the keypad")
            << true << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
        QTest::newRow("Ctrl+Return is not Return")
            << true << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::newRow("a letter") << true << Qt::Key_A << Qt::KeyboardModifiers() << 0;
        QTest::newRow("Return on a disabled button")
            << false << Qt::Key_Return << Qt::KeyboardModifiers() << 0;
        QTest::newRow("Space on a disabled button") << false << Qt::Key_Space << Qt::KeyboardModifiers() << 0;
    }
    void spaceAndEnterClickAFocusedButton() {
        QFETCH(bool, enabled);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, clicks);
        QWidget window;
        auto* button = new ImageButton(QStringLiteral(":/pictures/glyph-cubes.svg"), &window);
        button->setGeometry(0, 0, 120, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        QVERIFY(button->hasFocus());
        // Disabled only after the focus check, because a disabled widget does not take the focus
        // and the check would fail in those rows.
        button->setEnabled(enabled);
        // Created after the set-up, so it counts only clicks caused by the key below.
        QSignalSpy clicked(button, &QAbstractButton::clicked);

        QTest::keyClick(button, key, modifiers);
        QCOMPARE(clicked.count(), clicks);
    }

    // A key held down arrives as one press and then repeats until its release: it acts once.
    void aHeldKeyActsOnce_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("focused");  // the button that has the focus; none for a shortcut
        QTest::addColumn<QString>("button");
        QTest::newRow("F5 refreshes once") << Qt::Key_F5 << ""
                                           << "Btn_Refresh";
        QTest::newRow("Return on Access via web opens once") << Qt::Key_Return << "Btn_Access"
                                                             << "Btn_Access";
        QTest::newRow("Enter on Access via web opens once") << Qt::Key_Enter << "Btn_Access"
                                                            << "Btn_Access";
        QTest::newRow("Space on Refresh List refreshes once") << Qt::Key_Space << "Btn_Refresh"
                                                              << "Btn_Refresh";
    }
    void aHeldKeyActsOnce() {
        QFETCH(Qt::Key, key);
        QFETCH(QString, focused);
        QFETCH(QString, button);
        ActiveWindow harness;
        QVERIFY(harness.activated);
        harness.window->Btn_Access->setEnabled(true);
        QWidget* target = focused.isEmpty() ? static_cast<QWidget*>(harness.window->List_Device)
                                            : harness.window->findChild<ImageButton*>(focused);
        target->setFocus();
        QVERIFY(target->hasFocus());
        QSignalSpy clicked(harness.window->findChild<ImageButton*>(button), &QAbstractButton::clicked);
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;

        QTest::simulateEvent(target, true, key, modifiers, QString(), false);
        for (int repeat = 0; repeat < 5; ++repeat) {
            QTest::simulateEvent(target, false, key, modifiers, QString(), true);
            QTest::simulateEvent(target, true, key, modifiers, QString(), true);
        }
        QTest::simulateEvent(target, false, key, modifiers, QString(), false);
        QCoreApplication::processEvents();

        QCOMPARE(clicked.count(), 1);
    }

    // A list with nothing to frame, no folder shown or no device listed, frames itself when Tab brings the
    // focus, and shows the frame no longer once the focus has gone.
    void aFocusedEmptyListShowsAFrame_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("the folder list") << "UsbList";
        QTest::newRow("the device list") << "List_Device";
    }
    void aFocusedEmptyListShowsAFrame() {
        QFETCH(QString, list);
        WindowHarness harness;
        harness.window->show();
        QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
        harness.Activate();
        auto* view = harness.window->findChild<QAbstractItemView*>(list);
        QVERIFY(view != nullptr);
        harness.window->Language_Combobox->setFocus(Qt::TabFocusReason);
        const QImage unfocused = view->viewport()->grab().toImage();

        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());
        const QImage focused = view->viewport()->grab().toImage();
        harness.window->Language_Combobox->setFocus(Qt::TabFocusReason);
        const QImage left = view->viewport()->grab().toImage();

        // The frame runs along the edges.
        const QRect top(0, 0, focused.width(), 3);
        QVERIFY(ChangedPixels(focused, unfocused, top) > top.width() / 4);
        // ... and leaves the list's inside as it was: a style that fills its focus frame (Fusion) must not
        // wash the whole list, and the notice drawn in it, with its highlight.
        const QRect inside = focused.rect().adjusted(6, 6, -6, -6);
        QCOMPARE(ChangedPixels(focused, unfocused, inside), 0);
        QCOMPARE(ChangedPixels(left, unfocused, left.rect()), 0);
    }

    void aFocusedButtonShowsAFrameAndAClickTakesNoFocus() {
        QWidget window;
        auto* button = new ImageButton(QStringLiteral(":/pictures/glyph-cubes.svg"), &window);
        button->setGeometry(0, 0, 120, 90);
        auto* other = new QLineEdit(&window);
        other->setGeometry(0, 100, 120, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Gives the focus a place other than the button, both for the picture without a frame and
        // for showing below that a mouse click leaves the focus where it was.
        other->setFocus();
        const QImage unfocused = button->grab().toImage();

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(other->hasFocus());

        button->setFocus(Qt::TabFocusReason);
        const QImage focused = button->grab().toImage();
        QVERIFY(focused != unfocused);
        // The frame runs round the edge and leaves the glyph alone.
        const QRect edge(0, 0, button->width(), 6);
        // The strip is the top 6 pixel rows across the 120 wide button, and more than 60 of its
        // pixels must differ. A one-pixel line along the whole width is enough.
        QVERIFY(ChangedPixels(focused, unfocused, edge) > edge.width() / 2);
        // For the 120 by 90 button this is the square from 30,15 to 89,74 around the centre. It
        // does not touch the strip above, and not one pixel in it may change.
        const QRect glyph(button->width() / 2 - 30, button->height() / 2 - 30, 60, 60);
        QCOMPARE(ChangedPixels(focused, unfocused, glyph), 0);
    }

    void theLanguageSelectorReadsAsItsLanguage_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << 0 << "English";
        QTest::newRow("Simplified Chinese") << 1 << "简体中文";
        QTest::newRow("Traditional Chinese") << 2 << "繁體中文";
    }
    void theLanguageSelectorReadsAsItsLanguage() {
        QFETCH(int, item);
        QFETCH(QString, language);
        WindowHarness harness;
        harness.window->Language_Combobox->setCurrentIndex(item);
        QAccessibleInterface* selector =
            QAccessible::queryAccessibleInterface(harness.window->Language_Combobox);
        QAccessibleTextInterface* text = selector->textInterface();
        // Has to come before the next line, which reads through the pointer.
        QVERIFY(text != nullptr);
        QCOMPARE(text->text(0, text->characterCount()), language);
        QCOMPARE(selector->text(QAccessible::Value), language);
        // Named by its caption, not by the language picked.
        QCOMPARE(selector->text(QAccessible::Name), QStringLiteral("Language"));
        // The language can be read as text, but assistive tools must not be offered a way to edit
        // it.
        QVERIFY(selector->editableTextInterface() == nullptr);
    }

    void theFocusComesBackToTheListAfterADetailQuery_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("userMovesOn");
        QTest::newRow("the device answers") << true << false;
        QTest::newRow("the query is given up") << false << false;
        QTest::newRow("the user went to the selector meanwhile") << true << true;
    }
    void theFocusComesBackToTheListAfterADetailQuery() {
        QFETCH(bool, answered);
        QFETCH(bool, userMovesOn);
        ActiveWindow harness;
        QVERIFY(harness.activated);
        TfrmMain& window = *harness.window;
        window.List_Device->setFocus();

        QTest::keyClick(window.List_Device, Qt::Key_Down);
        // Read after the key press, so the test does not depend on which row was current before.
        // With two devices listed it is 0 or 1.
        const int picked = window.List_Device->currentRow();
        QVERIFY(window.List_Device->item(picked)->isSelected());
        // The list is disabled as soon as the query starts, and a disabled widget loses the focus.
        // That is why the window has to give it back afterwards.
        QVERIFY(!window.List_Device->isEnabled());
        if (userMovesOn) {
            window.Language_Combobox->setFocus(Qt::TabFocusReason);
        }
        // Without a reply the query ends by itself through the ticks, which come every millisecond
        // here and so run out well within the five seconds QTRY_VERIFY waits.
        if (answered) {
            harness.ReceiveDetailReply(ExampleGetRecordPart());
        }
        QTRY_VERIFY(window.List_Device->isEnabled());

        if (userMovesOn) {
            QCOMPARE(harness.Focused(), window.Language_Combobox);
            // The steps below need the focus on the list, which is rightly elsewhere in this case.
            return;
        }
        QCOMPARE(harness.Focused(), window.List_Device);
        // The next arrow key goes on in the list and picks the next device.
        const bool up = picked > 0;
        // With two devices, row 1 goes up to 0 and row 0 goes down to 1. Either way the current
        // row really changes, and the list being disabled again shows that a new query has
        // started.
        QTest::keyClick(harness.Focused(), up ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(window.List_Device->currentRow(), up ? picked - 1 : picked + 1);
        QVERIFY(!window.List_Device->isEnabled());
    }
};

// Provides main() with a QApplication. The .moc include has to follow the class, since a Q_OBJECT
// class defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
