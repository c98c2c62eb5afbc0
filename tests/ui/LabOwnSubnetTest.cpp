// The window sweeping its own subnet in the network lab, with the kernel's real ARP: seven devices deaf
// to broadcasts (devsim --routed) on cv1's /24, each missing a share of its SCANs, the rest of the range
// empty, so each empty address keeps its datagram in the kernel until ARP gives up.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "LabWindow.h"
#include "support/InsideTheLab.h"
#include "ui/MainWindow.h"

namespace {

constexpr int Timeout = 20000;
// Far below the seconds a send waiting for room in the kernel held the window, and above what a loaded
// machine running the sanitized build takes between two ticks.
constexpr qint64 LongestPauseMs = 250;

const QStringList Devices = {"Near-140", "Near-177", "Near-201", "Near-23", "Near-250", "Near-61", "Near-99"};

}  // namespace

class LabOwnSubnetTest : public QObject {
    Q_OBJECT
  private slots:
    // The event loop keeps turning while the sweep and its copies go out: a timer of 10 ms is never held
    // for long, so a repaint, a key press or a screen reader's question is answered at once.
    void theWindowKeepsAnsweringWhileItSweepsItsOwnSubnet() {
        corvane::testing::LabWindow lab;
        QVERIFY(lab.active);
        QTRY_VERIFY_WITH_TIMEOUT(!lab.window.SearchRepeating(), Timeout);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });

        QVERIFY(lab.SearchAnotherNetwork(QStringLiteral("10.66.1.0/24")));
        clock.start();
        ticks.start();
        QTRY_VERIFY_WITH_TIMEOUT(!lab.window.SearchRepeating(), Timeout);
        ticks.stop();

        QCOMPARE(lab.Listed(), Devices);
        qInfo("the longest pause of the event loop: %lld ms", longest);
        QVERIFY2(longest < LongestPauseMs, qPrintable(QString::number(longest)));
        QVERIFY(lab.boxes.shown.empty());
    }
};

int main(int argc, char** argv) {
    if (!corvane::testing::InsideTheLab() || std::getenv("LAB_DEVSIM_LOG") == nullptr) {
        std::fprintf(stderr, "skipped: these tests broadcast; run them through tests/lab/lab.sh\n");
        return 77;
    }
    QApplication application(argc, argv);
    LabOwnSubnetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabOwnSubnetTest.moc"
