// The window reaches devices beyond a router in the network lab: a subnet deaf to broadcasts (devsim
// --routed), reached through the default route, found through "Search another network…" (Ctrl+L) with
// a range and with an address, and kept through Refresh.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "LabWindow.h"
#include "support/InsideTheLab.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"
#include "ui/SearchTargetsDialog.h"

namespace {

constexpr int Timeout = 20000;

// A short Refresh wait: what is tested here is what it searches, not how long it holds.
struct BeyondRouter : corvane::testing::LabWindow {
    BeyondRouter() { window.SetRefreshStepDelay(std::chrono::milliseconds(10)); }
};

}  // namespace

class LabBeyondRouterTest : public QObject {
    Q_OBJECT
  private slots:
    void aRangeFindsTheSubnetAndRefreshKeepsIt() {
        BeyondRouter lab;
        QVERIFY(lab.active);
        // The first search's broadcast does not get past the router.
        QTRY_VERIFY_WITH_TIMEOUT(!lab.window.SearchRepeating(), Timeout);
        QCOMPARE(lab.window.List_Device->count(), 0);

        QVERIFY(lab.SearchAnotherNetwork(QStringLiteral("10.66.9.0/24")));
        QTRY_COMPARE_WITH_TIMEOUT(lab.Listed(), (QStringList{"Far-Ten", "Far-Thirty", "Far-Twenty"}),
                                  Timeout);

        lab.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&lab.window));
        const std::string before = lab.window.ScanToken;
        lab.window.Btn_Refresh->click();
        QVERIFY(lab.window.ScanToken != before);
        QTRY_COMPARE_WITH_TIMEOUT(lab.Listed(), (QStringList{"Far-Ten", "Far-Thirty", "Far-Twenty"}),
                                  Timeout);
        QVERIFY(lab.boxes.shown.empty());
    }

    void anAddressFindsItsDeviceAlone() {
        BeyondRouter lab;
        QVERIFY(lab.active);
        QVERIFY(lab.SearchAnotherNetwork(QStringLiteral("10.66.9.20")));
        QTRY_COMPARE_WITH_TIMEOUT(lab.Listed(), QStringList{"Far-Twenty"}, Timeout);
        // Its copies and the first search's end: no other device comes.
        QTRY_VERIFY_WITH_TIMEOUT(!lab.window.SearchRepeating(), Timeout);
        QCOMPARE(lab.Listed(), QStringList{"Far-Twenty"});
        QVERIFY(lab.boxes.shown.empty());
    }
};

int main(int argc, char** argv) {
    if (!corvane::testing::InsideTheLab() || std::getenv("LAB_DEVSIM_LOG") == nullptr) {
        std::fprintf(stderr, "skipped: these tests broadcast; run them through tests/lab/lab.sh\n");
        return 77;
    }
    QApplication application(argc, argv);
    LabBeyondRouterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabBeyondRouterTest.moc"
