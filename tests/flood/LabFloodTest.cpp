// The window with the real endpoint in the network lab, under a flood of junk and before many devices
// answering at once: it stays up, its memory stays bounded, and every device that answers is listed
// once, in the order its answer arrived.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "FakeMessageBoxes.h"
#include "net/UdpEndpoint.h"
#include "protocol/ReplyView.h"
#include "support/InsideTheLab.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"
#include "ui/ProgressDialog.h"

namespace {

constexpr int Timeout = 20000;
constexpr char CorvaneAddress[] = "10.66.1.1";
constexpr long FloodCount = 1000000;
constexpr long MaxGrowthKiB = 20 * 1024;
constexpr long MaxInventedGrowthKiB = 64 * 1024;

// Resident memory of this process, as the kernel counts it.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Bytes waiting in the receive queues of this namespace's UDP sockets on port 6666.
long WaitingBytes() {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    long waiting = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local.ends_with(":1A0A")) {
            waiting += std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return waiting;
}

// A counter of the namespace's UDP statistics (InDatagrams, RcvbufErrors, ...).
long UdpCounter(const std::string& name) {
    std::ifstream snmp("/proc/net/snmp");
    std::string names;
    std::string values;
    while (std::getline(snmp, names) && std::getline(snmp, values)) {
        if (!names.starts_with("Udp:")) {
            continue;
        }
        std::istringstream nameFields(names);
        std::istringstream valueFields(values);
        std::string field;
        std::string value;
        while (nameFields >> field && valueFields >> value) {
            if (field == name) {
                return std::stol(value);
            }
        }
    }
    return -1;
}

QStringList Listed(const QListWidget* list) {
    QStringList names;
    for (int row = 0; row < list->count(); ++row) {
        names << list->item(row)->text();
    }
    return names;
}

// The names of a numbered fixture (tests/flood/CMakeLists.txt), in the order the devices answer.
QStringList Numbered(const QString& prefix, int count) {
    QStringList names;
    for (int n = 1; n <= count; ++n) {
        names << QStringLiteral("%1-%2").arg(prefix).arg(n, 4, 10, QLatin1Char('0'));
    }
    return names;
}

// Runs a check each time the Refresh wait paints its bar at the last position: the moment before the
// window lets the held datagrams in.
class AtLastWaitStep : public QObject {
  public:
    explicit AtLastWaitStep(std::function<void()> check) : check_(std::move(check)) {
        qApp->installEventFilter(this);
    }
    ~AtLastWaitStep() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<QProgressBar*>(watched);
        if (event->type() == QEvent::Paint && bar != nullptr && bar->value() == bar->maximum() &&
            qobject_cast<corvane::ui::TfrmProgressBarDlg*>(bar->window()) != nullptr) {
            check_();
        }
        return false;
    }

  private:
    std::function<void()> check_;
};

// The real window over the real endpoint, shown: its first activation makes the first scan.
struct LabWindow {
    LabWindow() : window(endpoint, boxes) {
        window.SetRefreshStepDelay(std::chrono::milliseconds(10));
        window.show();
    }
    corvane::net::UdpEndpoint endpoint;
    corvane::testing::FakeMessageBoxes boxes;
    corvane::ui::TfrmMain window;
};

// Sends the flood from the devices' side with the current scan token and waits until it has been sent.
// Reports how long the event loop went without a turn meanwhile, and how many turns it took.
struct FloodRun {
    bool finished = false;
    qint64 sendMs = 0;
    qint64 longestGapMs = 0;
    int turnsWhileSending = 0;
};
FloodRun Flood(const LabWindow& lab, const QStringList& extraArguments) {
    FloodRun run;
    QElapsedTimer sinceTick;
    QTimer ticker;
    QProcess flood;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestGapMs = std::max(run.longestGapMs, sinceTick.restart());
        run.turnsWhileSending += flood.state() == QProcess::Running ? 1 : 0;
    });
    ticker.start(10);
    sinceTick.start();
    flood.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer floodTime;
    floodTime.start();
    flood.start(QStringLiteral("ip"), QStringList{"netns", "exec", qEnvironmentVariable("LAB_DEVICES_NS"),
                                                  qEnvironmentVariable("FLOOD_BIN"), "--to", CorvaneAddress,
                                                  "--count", QString::number(FloodCount), "--token",
                                                  QString::fromStdString(lab.window.ScanToken)} +
                                          extraArguments);
    if (!flood.waitForStarted()) {
        return run;
    }
    QEventLoop loop;
    QObject::connect(&flood, &QProcess::finished, &loop, &QEventLoop::quit);
    if (flood.state() != QProcess::NotRunning) {
        loop.exec();
    }
    run.sendMs = floodTime.elapsed();
    run.finished = flood.exitStatus() == QProcess::NormalExit && flood.exitCode() == 0;
    return run;
}

// One invented device, "Invented-0", answering the current scan token: the mark of a flood's end.
bool SendEndMarker(const LabWindow& lab) {
    QProcess marker;
    marker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    marker.start(QStringLiteral("ip"),
                 {"netns", "exec", qEnvironmentVariable("LAB_DEVICES_NS"), qEnvironmentVariable("FLOOD_BIN"),
                  "--to", CorvaneAddress, "--count", "1", "--invent-devices", "--token",
                  QString::fromStdString(lab.window.ScanToken)});
    return marker.waitForFinished(Timeout) && marker.exitStatus() == QProcess::NormalExit &&
           marker.exitCode() == 0;
}

// After the next Refresh the real device is listed, alone, and answers a selection with its details.
void RefreshFindsTheRealDeviceWhichAnswers(LabWindow& lab) {
    lab.window.Btn_Refresh->click();
    QTRY_COMPARE_WITH_TIMEOUT(Listed(lab.window.List_Device), QStringList{"Storage-1"}, Timeout);

    const QRect item = lab.window.List_Device->visualItemRect(lab.window.List_Device->item(0));
    QTest::mouseClick(lab.window.List_Device->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_COMPARE_WITH_TIMEOUT(lab.window.Edt_LAN_IP->text(), QStringLiteral("10.66.1.20"), Timeout);
    QCOMPARE(lab.window.UsbList->rowCount(), 1);
    QCOMPARE(lab.window.UsbList->item(0, 0)->text(), QStringLiteral("Public"));
    QVERIFY(lab.boxes.shown.empty());
}

}  // namespace

class LabFloodTest : public QObject {
    Q_OBJECT
  private slots:
    // A million datagrams of junk from the devices' side, as fast as the system sends them.
    void junkFloodLeavesTheWindowWorking() {
        LabWindow lab;
        QVERIFY(QTest::qWaitForWindowActive(&lab.window));
        QTRY_COMPARE_WITH_TIMEOUT(Listed(lab.window.List_Device), QStringList{"Storage-1"}, Timeout);

        const long residentBefore = ResidentKiB();
        const long receivedBefore = UdpCounter("InDatagrams");
        const long droppedBefore = UdpCounter("RcvbufErrors");
        // How long the event loop goes without a turn while the flood lasts, for the report only.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        ticker.start(10);
        sinceTick.start();

        QProcess flood;
        flood.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer floodTime;
        floodTime.start();
        flood.start(QStringLiteral("ip"),
                    {"netns", "exec", qEnvironmentVariable("LAB_DEVICES_NS"),
                     qEnvironmentVariable("FLOOD_BIN"), "--to", CorvaneAddress, "--count",
                     QString::number(FloodCount), "--token", QString::fromStdString(lab.window.ScanToken)});
        QVERIFY2(flood.waitForStarted(), qPrintable(flood.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(flood.state() == QProcess::NotRunning, 120000);
        QCOMPARE(flood.exitCode(), 0);
        const qint64 sendMs = floodTime.elapsed();
        // Then one well-formed answer that lists a device: once it is listed, everything sent before it
        // along the same path has been handled. One that meets a full buffer is sent again.
        QTRY_COMPARE_WITH_TIMEOUT(WaitingBytes(), 0L, Timeout);
        QTimer resend;
        QObject::connect(&resend, &QTimer::timeout, [&] { SendEndMarker(lab); });
        resend.start(1000);
        QVERIFY(SendEndMarker(lab));
        QTRY_COMPARE_WITH_TIMEOUT(lab.window.List_Device->count(), 2, Timeout);
        resend.stop();
        ticker.stop();
        const qint64 drainedMs = floodTime.elapsed();

        const long growthKiB = ResidentKiB() - residentBefore;
        std::printf(
            "flood: sent in %lld ms, drained after %lld ms; handled %ld datagrams, the kernel dropped %ld "
            "at the full buffer; longest event-loop gap %lld ms; resident memory %+ld KiB\n",
            static_cast<long long>(sendMs), static_cast<long long>(drainedMs),
            UdpCounter("InDatagrams") - receivedBefore, UdpCounter("RcvbufErrors") - droppedBefore,
            static_cast<long long>(longestGap), growthKiB);
        QVERIFY2(growthKiB < MaxGrowthKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKiB)));
        // Device records came only behind a wrong echo, or without their address behind the right one:
        // after the real device, only the one that marks the end.
        QCOMPARE(Listed(lab.window.List_Device), (QStringList{"Storage-1", "Invented-0"}));
        QCOMPARE(lab.window.Devices.Count(), std::size_t{2});

        RefreshFindsTheRealDeviceWhichAnswers(lab);
    }

    // Anyone who reads the broadcast token can answer it as a million devices of its invention: the
    // search keeps as many as its bound, the window goes on turning its event loop, memory stays
    // within bounds, and the next search finds the real device again.
    void aMillionInventedDevicesAreBoundedPerSearch() {
        LabWindow lab;
        QVERIFY(QTest::qWaitForWindowActive(&lab.window));
        QTRY_COMPARE_WITH_TIMEOUT(Listed(lab.window.List_Device), QStringList{"Storage-1"}, Timeout);
        const long residentBefore = ResidentKiB();
        const long receivedBefore = UdpCounter("InDatagrams");

        const FloodRun run = Flood(lab, {QStringLiteral("--invent-devices")});
        QVERIFY(run.finished);
        const int bound = static_cast<int>(corvane::protocol::MaxDevicesPerSearch);
        QTRY_COMPARE_WITH_TIMEOUT(lab.window.List_Device->count(), bound, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(WaitingBytes(), 0L, Timeout);

        const long growthKiB = ResidentKiB() - residentBefore;
        std::printf(
            "invented devices: sent in %lld ms; handled %ld datagrams; %d event-loop turns while sending, "
            "longest gap %lld ms; resident memory %+ld KiB\n",
            static_cast<long long>(run.sendMs), UdpCounter("InDatagrams") - receivedBefore,
            run.turnsWhileSending, static_cast<long long>(run.longestGapMs), growthKiB);
        QVERIFY(run.turnsWhileSending > 0);
        QVERIFY2(growthKiB < MaxInventedGrowthKiB,
                 qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKiB)));
        QCOMPARE(lab.window.Devices.Count(), corvane::protocol::MaxDevicesPerSearch);
        QCOMPARE(lab.window.List_Device->item(0)->text(), QStringLiteral("Storage-1"));

        RefreshFindsTheRealDeviceWhichAnswers(lab);
    }

    void aThousandDevicesAnsweringOneScanAreListedOnceInOrderOfArrival() {
        LabWindow lab;
        const QStringList expected = Numbered(QStringLiteral("Device"), 1000);
        QVERIFY(QTest::qWaitForWindowActive(&lab.window));
        QTRY_COMPARE_WITH_TIMEOUT(lab.window.List_Device->count(), 1000, Timeout);
        QCOMPARE(Listed(lab.window.List_Device), expected);
        QCOMPARE(lab.window.Devices.Count(), std::size_t{1000});
    }

    // The Refresh wait at its real length while a flood of junk fills the kernel's receive queue at its
    // start: the devices that answer 1.5 to 5 s late, after the flood has been sent, are all listed after
    // the wait, because the socket is read meanwhile. Without that reading, every answer that falls
    // within the wait meets a full queue, and only the answers to the copy at 7.5 s come through.
    void aRefreshDuringAFloodListsTheLateDevices() {
        LabWindow lab;
        const QStringList expected = Numbered(QStringLiteral("Late"), 16);
        QVERIFY(QTest::qWaitForWindowActive(&lab.window));
        QTRY_COMPARE_WITH_TIMEOUT(lab.window.List_Device->count(), 16, Timeout);
        lab.window.SetRefreshStepDelay(std::chrono::milliseconds(100));
        const long droppedBefore = UdpCounter("RcvbufErrors");

        std::size_t heldAtLastStep = 0;
        int listedAtLastStep = -1;
        QProcess flood;
        flood.setProcessChannelMode(QProcess::ForwardedChannels);
        {
            const AtLastWaitStep watch([&] {
                heldAtLastStep = lab.window.AnswersHeldInWait();
                listedAtLastStep = lab.window.List_Device->count();
            });
            // The flood leaves as the wait begins, and has been sent long before the first device answers.
            flood.start(QStringLiteral("ip"),
                        {"netns", "exec", qEnvironmentVariable("LAB_DEVICES_NS"),
                         qEnvironmentVariable("FLOOD_BIN"), "--to", CorvaneAddress, "--count",
                         QStringLiteral("20000"), "--token", QString::fromStdString(lab.window.ScanToken)});
            QVERIFY2(flood.waitForStarted(), qPrintable(flood.errorString()));
            lab.window.Btn_Refresh->click();
        }
        QVERIFY(flood.state() == QProcess::NotRunning || flood.waitForFinished(Timeout));
        QCOMPARE(flood.exitCode(), 0);
        QCOMPARE(listedAtLastStep, 0);
        QTRY_COMPARE_WITH_TIMEOUT(lab.window.List_Device->count(), 16, Timeout);
        QCOMPARE(Listed(lab.window.List_Device), expected);
        std::printf(
            "refresh during a flood: %zu answers held at the wait's end, the kernel dropped %ld "
            "datagrams at the full buffer\n",
            heldAtLastStep, UdpCounter("RcvbufErrors") - droppedBefore);
        QVERIFY(lab.boxes.shown.empty());
    }

    // The Refresh wait holds every answer back from the list; a whole /24 answering meanwhile is kept,
    // read from the socket into the search's own queue, and listed after the wait.
    void aSubnetAnsweringDuringTheRefreshWaitIsListedAfterIt() {
        LabWindow lab;
        const QStringList expected = Numbered(QStringLiteral("Subnet"), 254);
        QVERIFY(QTest::qWaitForWindowActive(&lab.window));
        QTRY_COMPARE_WITH_TIMEOUT(Listed(lab.window.List_Device), expected, Timeout);

        // At the wait's last step the answers are read and held, and not yet in the list.
        int listedAtLastStep = -1;
        std::size_t heldAtLastStep = 0;
        {
            const AtLastWaitStep watch([&] {
                listedAtLastStep = lab.window.List_Device->count();
                heldAtLastStep = lab.window.AnswersHeldInWait();
            });
            lab.window.Btn_Refresh->click();
        }

        QCOMPARE(listedAtLastStep, 0);
        QVERIFY2(heldAtLastStep > 0, "no answer was held at the end of the wait");
        QTRY_COMPARE_WITH_TIMEOUT(lab.window.List_Device->count(), 254, Timeout);
        QCOMPARE(Listed(lab.window.List_Device), expected);
        QVERIFY(lab.boxes.shown.empty());
    }
};

int main(int argc, char** argv) {
    if (!corvane::testing::InsideTheLab()) {
        std::fprintf(stderr, "skipped: this test broadcasts and floods; run it through tests/lab/lab.sh\n");
        return 77;
    }
    QApplication application(argc, argv);
    LabFloodTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabFloodTest.moc"
