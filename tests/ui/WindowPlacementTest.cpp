// Where the main window and the message dialog open: centred by their frame on the screen that holds the
// mouse pointer, the primary one when the pointer is on none. Run on two offscreen screens of different
// sizes (fixtures/two-screens.json), whose frames are two pixels wide on each side.
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <utility>

#include "WindowHarness.h"
#include "ui/MessageDialog.h"

using corvane::testing::WindowHarness;
using corvane::ui::TfrmErrorMessage;

namespace {

enum class Opened { MainWindow, MessageDialog };

// The frame of the window as it opened, read once it is active.
QRect OpenedFrame(Opened which) {
    QRect frame;
    if (which == Opened::MainWindow) {
        WindowHarness harness;
        harness.window->show();
        if (QTest::qWaitForWindowActive(harness.window.get())) {
            frame = harness.window->frameGeometry();
        }
        return frame;
    }
    QTimer::singleShot(0, [&frame] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog != nullptr && QTest::qWaitForWindowActive(dialog)) {
            frame = dialog->frameGeometry();
        }
        if (dialog != nullptr) {
            dialog->close();
        }
    });
    TfrmErrorMessage::ShowMessageDialog(QStringLiteral("Caption"), QStringLiteral("Text"));
    return frame;
}

}  // namespace

Q_DECLARE_METATYPE(Opened)

class WindowPlacementTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    void eachWindowOpensCentredOnThePointersScreen_data() {
        QTest::addColumn<Opened>("which");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("screen");
        for (const auto& [window, name] : {std::pair{Opened::MainWindow, "main window"},
                                           std::pair{Opened::MessageDialog, "message dialog"}}) {
            QTest::addRow("%s, pointer on the primary screen", name) << window << QPoint(900, 700) << 0;
            QTest::addRow("%s, pointer on the second screen", name) << window << QPoint(1100, 1100) << 1;
            QTest::addRow("%s, pointer on no screen", name) << window << QPoint(1100, 50) << 0;
        }
    }
    void eachWindowOpensCentredOnThePointersScreen() {
        QFETCH(Opened, which);
        QFETCH(QPoint, pointer);
        QFETCH(int, screen);
        QCursor::setPos(pointer);
        QCOMPARE(QCursor::pos(), pointer);
        const QRect area = QGuiApplication::screens().at(screen)->availableGeometry();

        const QRect frame = OpenedFrame(which);

        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                      .arg(frame.x())
                                                      .arg(frame.y())
                                                      .arg(frame.width())
                                                      .arg(frame.height())));
        // Centred: the gaps on either side differ by the odd pixel at most.
        const int leftGap = frame.left() - area.left();
        const int rightGap = area.right() - frame.right();
        const int topGap = frame.top() - area.top();
        const int bottomGap = area.bottom() - frame.bottom();
        QVERIFY2(std::abs(leftGap - rightGap) <= 1,
                 qPrintable(QStringLiteral("%1 | %2").arg(leftGap).arg(rightGap)));
        QVERIFY2(std::abs(topGap - bottomGap) <= 1,
                 qPrintable(QStringLiteral("%1 | %2").arg(topGap).arg(bottomGap)));
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
