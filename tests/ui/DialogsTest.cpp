// The timed wait dialog, the message dialog and the About box.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QMap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "WaitDialogWatcher.h"
#include "ui/AboutDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/MessageDialog.h"
#include "ui/ProgressDialog.h"

using corvane::ui::TfrmAbout;
using corvane::ui::TfrmErrorMessage;
using corvane::ui::TfrmProgressBarDlg;

namespace {

// Return goes to the widget with the focus: the button the dialog opens with, or the text after a Tab.
enum class Closing { CloseButton, CloseBox, Return, ReturnInText };

// Runs inspect on the modal window as soon as its loop runs, then closes it the chosen way. A dialog
// that the chosen way leaves open is closed all the same, so that the test goes on, and fails.
template <typename Dialog>
void WhenOpen(Closing closing, std::function<void(Dialog&)> inspect,
              std::function<QPushButton*(Dialog&)> button) {
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        inspect(*dialog);
        switch (closing) {
            case Closing::CloseButton:
                button(*dialog)->click();
                break;
            case Closing::CloseBox:
                dialog->close();
                break;
            case Closing::ReturnInText:
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
                QVERIFY(dialog->focusWidget() != button(*dialog));
                [[fallthrough]];
            case Closing::Return:
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
                break;
        }
        const bool stillOpen = dialog->isVisible();
        if (stillOpen) {
            dialog->close();
        }
        QVERIFY2(!stillOpen, "the dialog stayed open");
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

// The contrast of two colours as the accessibility guidelines reckon it: 1 (alike) to 21 (black on white).
double ContrastRatio(QRgb one, QRgb other) {
    const auto luminance = [](QRgb colour) {
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) +
               0.0722 * linear(qBlue(colour));
    };
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// How well text in a picture of it stands out: the contrast of its most distant pixel with the ground,
// the colour most pixels have.
double TextContrast(const QImage& picture) {
    QMap<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            ++counts[picture.pixel(x, y)];
        }
    }
    const QRgb ground = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](auto a, auto b) {
                            return a.second < b.second;
                        })->first;
    double best = 1;
    for (auto entry = counts.keyValueBegin(); entry != counts.keyValueEnd(); ++entry) {
        best = std::max(best, ContrastRatio(ground, entry->first));
    }
    return best;
}

// A desktop scheme: the window's ground and text, the edit fields' ground and text, and the light 3-D
// colour between the window's and the light one.
QPalette Scheme(QRgb window, QRgb windowText, QRgb base, QRgb text, QRgb midlight) {
    QPalette scheme(QColor::fromRgb(windowText), QColor::fromRgb(window), QColor(Qt::white),
                    QColor(Qt::darkGray), QColor(Qt::gray), QColor::fromRgb(text), QColor(Qt::white),
                    QColor::fromRgb(base), QColor::fromRgb(window));
    scheme.setColor(QPalette::ButtonText, QColor::fromRgb(windowText));
    scheme.setColor(QPalette::Midlight, QColor::fromRgb(midlight));
    return scheme;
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
        QTest::newRow("closed with Return") << Closing::Return << QStringLiteral("讯息");
        QTest::newRow("closed with Return from the text") << Closing::ReturnInText << QStringLiteral("訊息");
    }
    void theMessageDialogShowsItsTextUntilClosed() {
        QFETCH(Closing, closing);
        QFETCH(QString, caption);
        const QString text = QStringLiteral("硬盘尚未初始化\n<b>not bold</b>");
        QString shownCaption;
        QString shownText;
        bool buttonHasFocus = false;
        WhenOpen<TfrmErrorMessage>(
            closing,
            [&](TfrmErrorMessage& dialog) {
                shownCaption = dialog.windowTitle();
                shownText = dialog.TntMemo1->toPlainText();
                buttonHasFocus = dialog.focusWidget() == dialog.TntBitBtn1;
            },
            [](TfrmErrorMessage& dialog) { return dialog.TntBitBtn1; });

        TfrmErrorMessage::ShowMessageDialog(caption, text);

        QCOMPARE(shownCaption, caption);
        QCOMPARE(shownText, text);
        QVERIFY(buttonHasFocus);
        QCOMPARE(Living<TfrmErrorMessage>(), 0);
    }

    void theMessageTextIsReadableUnderEveryScheme_data() {
        QTest::addColumn<QPalette>("scheme");
        QTest::newRow("light") << Scheme(0xEFEFEF, 0x000000, 0xFFFFFF, 0x000000, 0xCACACA);
        QTest::newRow("dark") << Scheme(0x2D2D2D, 0xF0F0F0, 0x1E1E1E, 0xF0F0F0, 0x3C3C3C);
        QTest::newRow("high contrast, white text, a light grey midlight")
            << Scheme(0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xC0C0C0);
        QTest::newRow("high contrast, black text, a dark grey midlight")
            << Scheme(0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x404040);
    }
    void theMessageTextIsReadableUnderEveryScheme() {
        QFETCH(QPalette, scheme);
        const QPalette desktop = QApplication::palette();
        QApplication::setPalette(scheme);
        QImage memo;
        WhenOpen<TfrmErrorMessage>(
            Closing::CloseButton, [&](TfrmErrorMessage& dialog) { memo = dialog.TntMemo1->grab().toImage(); },
            [](TfrmErrorMessage& dialog) { return dialog.TntBitBtn1; });

        TfrmErrorMessage::ShowMessageDialog(QStringLiteral("讯息"), QStringLiteral("硬盘尚未初始化 HDD WWW"));
        QApplication::setPalette(desktop);

        QVERIFY(!memo.isNull());
        QVERIFY2(TextContrast(memo) >= 4.5, qPrintable(QString::number(TextContrast(memo))));
    }

    // An address in a box, one nothing could open, can be selected and copied; OK keeps the focus, so
    // Return still closes the box.
    void aPlainBoxsTextCanBeSelected_data() {
        QTest::addColumn<bool>("error");
        QTest::newRow("the plain message box") << false;
        QTest::newRow("the error box") << true;
    }
    void aPlainBoxsTextCanBeSelected() {
        QFETCH(bool, error);
        Qt::TextInteractionFlags flags;
        bool okHasFocus = false;
        WhenOpen<QMessageBox>(
            Closing::Return,
            [&](QMessageBox& box) {
                flags = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->textInteractionFlags();
                okHasFocus = QTest::qWaitFor(
                    [&box] { return QApplication::focusWidget() == box.button(QMessageBox::Ok); });
            },
            [](QMessageBox& box) { return qobject_cast<QPushButton*>(box.button(QMessageBox::Ok)); });
        corvane::ui::DesktopMessageBoxes boxes;

        const QString text =
            QStringLiteral("No web browser could open the management page.\n\nhttp://10.66.1.2/");
        error ? boxes.ShowError(text) : boxes.ShowPlainMessage(text);

        QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
        QVERIFY(flags.testFlag(Qt::TextSelectableByKeyboard));
        QVERIFY(okHasFocus);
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
