// The timed wait dialog, the message dialog and the About box.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include "WaitDialogWatcher.h"
#include "ui/AboutDialog.h"
#include "ui/MessageDialog.h"
#include "ui/ProgressDialog.h"

using corvane::ui::TfrmAbout;
using corvane::ui::TfrmErrorMessage;
using corvane::ui::TfrmProgressBarDlg;

namespace {

// Both ways of closing have to end the dialog's modal loop, so the message and About tests run
// once with each.
enum class Closing { CloseButton, CloseBox };

// Runs inspect on the modal window as soon as its loop runs, then closes it the chosen way.
template <typename Dialog>
void WhenOpen(Closing closing, std::function<void(Dialog&)> inspect,
              std::function<QPushButton*(Dialog&)> button) {
    // The zero timer is queued before the blocking Show call and fires inside the loop that call
    // starts, so WhenOpen must come first. Capturing by copy is needed because WhenOpen has
    // returned by then. The references inside inspect stay valid, since the test function is still
    // waiting in the Show call.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        inspect(*dialog);
        if (closing == Closing::CloseButton) {
            button(*dialog)->click();
        } else {
            dialog->close();
        }
    });
}

// Top-level widgets include hidden ones, so a count of 0 means the dialog was destroyed and not
// merely hidden.
template <typename Dialog>
int Living() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        count += qobject_cast<Dialog*>(window) != nullptr ? 1 : 0;
    }
    return count;
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
  private slots:
    void theWaitStepsThroughEveryPosition_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("delayMs");
        // The ranges include both ends: 7 to 7 is one position, 0 to 100 is 101 positions, and -3
        // to 2 is six.
        QTest::newRow("one step when the minimum equals the maximum") << 7 << 7 << 30;
        QTest::newRow("the Refresh range without delay") << 0 << 100 << 0;
        QTest::newRow("a negative minimum") << -3 << 2 << 5;
    }
    void theWaitStepsThroughEveryPosition() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, delayMs);
        corvane::testing::WaitDialogWatcher watcher;
        QElapsedTimer clock;
        clock.start();

        // The maximum is passed before the minimum; swapped, 0 to 100 would become a refused
        // range. The call returns only when the wait is over, which is what the clock measures.
        TfrmProgressBarDlg::ShowTimedProgress(QStringLiteral("Title"), maximum, minimum,
                                              static_cast<std::uint32_t>(delayMs));

        // The delay applies to each position, both ends included: -3 to 2 at 5 ms gives 6 * 5, so
        // at least 30 ms. There is no upper bound, as a loaded machine may take longer.
        QVERIFY(clock.elapsed() >= static_cast<qint64>(maximum - minimum + 1) * delayMs);
        QCOMPARE(watcher.shownTitles, QStringList{QStringLiteral("Title")});
        // Each position painted once it is set; the one before the first step is what the bar showed.
        std::vector<int> expected;
        for (int position = minimum; position <= maximum; ++position) {
            expected.push_back(position);
        }
        const std::vector<int>& painted = watcher.paintedPositions;
        // This must hold before the comparison below steps back from the end of the painted list.
        // Only the tail is compared, so extra paints before the first step do no harm.
        QVERIFY(painted.size() >= expected.size());
        QCOMPARE(
            std::vector<int>(painted.end() - static_cast<std::ptrdiff_t>(expected.size()), painted.end()),
            expected);
        QCOMPARE(Living<TfrmProgressBarDlg>(), 0);
    }

    void theWaitRefusesARangeBeforeShowingAnything_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        // Each row breaks one rule only: -5 to -1 is in order but has a negative maximum, while 6
        // to 5 has a valid maximum but is reversed.
        QTest::newRow("a negative maximum") << -5 << -1;
        QTest::newRow("a minimum above the maximum") << 6 << 5;
    }
    void theWaitRefusesARangeBeforeShowingAnything() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        corvane::testing::WaitDialogWatcher watcher;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TfrmProgressBarDlg::ShowTimedProgress(
                                                            QStringLiteral("Title"), maximum, minimum, 1000));
        QVERIFY(watcher.shownTitles.isEmpty());
        QCOMPARE(Living<TfrmProgressBarDlg>(), 0);
    }

    void theMessageDialogShowsItsTextUntilClosed_data() {
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<QString>("caption");
        QTest::newRow("closed with Close") << Closing::CloseButton << QStringLiteral("讯息");
        QTest::newRow("closed with the close box") << Closing::CloseBox << QStringLiteral("訊息");
        QTest::newRow("an empty caption stays empty") << Closing::CloseButton << QString();
    }
    void theMessageDialogShowsItsTextUntilClosed() {
        QFETCH(Closing, closing);
        QFETCH(QString, caption);
        // The line break and the tags must come back unchanged; if the memo read the text as HTML,
        // toPlainText would return it without the tags.
        const QString text = QStringLiteral("硬盘尚未初始化\n<b>not bold</b>");
        QString shownCaption;
        QString shownText;
        bool buttonHasFocus = false;
        WhenOpen<TfrmErrorMessage>(
            closing,
            [&](TfrmErrorMessage& dialog) {
                shownCaption = dialog.windowTitle();
                shownText = dialog.TntMemo1->toPlainText();
                // focusWidget gives the dialog's own focus child, so the check does not depend on
                // the window system having activated the dialog.
                buttonHasFocus = dialog.focusWidget() == dialog.TntBitBtn1;
            },
            [](TfrmErrorMessage& dialog) { return dialog.TntBitBtn1; });

        TfrmErrorMessage::ShowMessageDialog(caption, text);

        QCOMPARE(shownCaption, caption);
        QCOMPARE(shownText, text);
        QVERIFY(buttonHasFocus);
        QCOMPARE(Living<TfrmErrorMessage>(), 0);
    }

    void theAboutBoxShowsNameAndVersionUntilClosed_data() {
        QTest::addColumn<Closing>("closing");
        QTest::newRow("closed with Close") << Closing::CloseButton;
        QTest::newRow("closed with the close box") << Closing::CloseBox;
    }
    void theAboutBoxShowsNameAndVersionUntilClosed() {
        QFETCH(Closing, closing);
        QWidget mainWindow;
        // The centre of this rectangle is (390, 296), well away from the origin, so a box left at
        // a default position near it would not pass as centred.
        mainWindow.setGeometry(20, 10, 741, 573);
        mainWindow.show();
        QStringList texts;
        QPoint centre;
        WhenOpen<TfrmAbout>(
            closing,
            [&](TfrmAbout& box) {
                texts << box.windowTitle() << box.Label1->text() << box.Button1->text();
                centre = box.geometry().center();
            },
            [](TfrmAbout& box) { return box.Button1; });

        TfrmAbout::ShowAbout(&mainWindow);

        // The extra parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(texts, (QStringList{"About", "Corvane Version 1.032", "Close"}));
        // The box's text is fixed, so a release that moves the program's version must move it too.
        QCOMPARE(texts.at(1), QStringLiteral("Corvane Version " CORVANE_VERSION));
        // Integer halving can shift a centre by a pixel on each axis, hence the tolerance of 2 in
        // total.
        QVERIFY((centre - mainWindow.geometry().center()).manhattanLength() <= 2);
        QCOMPARE(Living<TfrmAbout>(), 0);
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
