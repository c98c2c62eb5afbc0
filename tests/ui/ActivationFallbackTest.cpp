// A window that the desktop shows without activating it runs its first activation itself, once.
#include <QTest>
#include <QTimer>

#include <chrono>

#include "WindowHarness.h"

using corvane::testing::WindowHarness;

namespace {

enum class Then { Nothing, ActivatedAtOnce, ActivatedLater, Hidden };

struct FallbackHarness : WindowHarness {
    FallbackHarness() {
        window->SetActivationFallbackDelay(std::chrono::milliseconds(20));
        // As a desktop that prevents focus stealing does: shown, never activated. (The offscreen
        // platform activates every window it shows, so this one is shown to Qt alone.)
        window->setAttribute(Qt::WA_DontShowOnScreen);
    }
    QTimer* Fallback() const { return window->findChild<QTimer*>(QStringLiteral("ActivationFallback")); }
    void WaitOut() {
        QVERIFY(QTest::qWaitFor([this] { return !Fallback()->isActive(); }));
    }
};

}  // namespace

Q_DECLARE_METATYPE(Then)

class ActivationFallbackTest : public QObject {
    Q_OBJECT
  private slots:
    void theFirstSearchStartsOnce_data() {
        QTest::addColumn<Then>("then");
        QTest::addColumn<int>("scans");
        QTest::newRow("never activated") << Then::Nothing << 1;
        QTest::newRow("activated before the delay") << Then::ActivatedAtOnce << 1;
        QTest::newRow("activated after the fallback") << Then::ActivatedLater << 1;
        QTest::newRow("hidden before the delay") << Then::Hidden << 0;
    }
    void theFirstSearchStartsOnce() {
        QFETCH(Then, then);
        QFETCH(int, scans);
        FallbackHarness harness;
        harness.window->show();
        QVERIFY(harness.Fallback()->isActive());
        QCOMPARE(harness.ScanRequestsSent(), 0);

        if (then == Then::ActivatedAtOnce) {
            harness.Activate();
        } else if (then == Then::Hidden) {
            harness.window->hide();
        }
        harness.WaitOut();
        if (then == Then::ActivatedLater) {
            harness.Activate();
        }
        WindowHarness::RunQueued();

        QCOMPARE(harness.ScanRequestsSent(), scans);
        QCOMPARE(harness.window->ActivatedFlag, scans == 0 ? QString() : QStringLiteral("Y"));
    }

    // As after a first activation that failed: only the closing of the window's own dialogs retries.
    void aFailedFallbackIsNotRetriedByActivation() {
        FallbackHarness harness;
        harness.endpoint.failNextActivations = 1;
        harness.window->show();
        harness.WaitOut();
        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});

        harness.Activate();
        WindowHarness::RunQueued();

        QVERIFY(harness.window->ActivatedFlag.isEmpty());
        QCOMPARE(harness.ScanRequestsSent(), 0);
        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
    }
};

QTEST_MAIN(ActivationFallbackTest)
#include "ActivationFallbackTest.moc"
