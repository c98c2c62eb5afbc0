// The window's first search with the real endpoint in the network lab, against devsim: on a network
// that loses broadcasts, and with an interface that refuses to send. Each CTest entry builds the lab
// its functions need and names them on the command line.
#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LabWindow.h"
#include "support/InsideTheLab.h"
#include "ui/MainWindow.h"

namespace {

constexpr int Timeout = 20000;

struct LoggedScan {
    std::string from;  // sender address and port
    std::size_t lostBy = 0;
};

// The SCANs with token that devsim logged, each with how many devices missed it.
std::vector<LoggedScan> ScansLogged(const std::string& token) {
    std::vector<LoggedScan> scans;
    std::ifstream log(std::getenv("LAB_DEVSIM_LOG"));
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        std::string from, sender, to, destination, kind, logged, lost, by;
        words >> from >> sender >> to >> destination >> kind >> logged;
        if (kind == "SCAN" && logged == token) {
            LoggedScan scan{sender};
            if (words >> lost >> by >> scan.lostBy) {
                scans.push_back(scan);
            } else {
                scans.push_back({sender, 0});
            }
        }
    }
    return scans;
}

// The answers (datagrams that begin with ACK) in the window's trace.
std::size_t AnswersTraced(const corvane::ui::TfrmMain& window) {
    std::size_t answers = 0;
    for (const std::string& line : window.Memo1.Lines()) {
        answers += line.starts_with("Hex:06|") ? 1 : 0;
    }
    return answers;
}

bool RunNft(const QString& commands) {
    QProcess nft;
    nft.start(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")});
    nft.write(commands.toUtf8());
    nft.closeWriteChannel();
    return nft.waitForFinished(10000) && nft.exitStatus() == QProcess::NormalExit && nft.exitCode() == 0;
}

using corvane::testing::LabWindow;

}  // namespace

class LabSearchTest : public QObject {
    Q_OBJECT
  private slots:
    // Lab: one interface; twenty devices that answer at once, each missing one SCAN in ten (devsim
    // --lose-scans 10, a fixed seed, so every run meets the same losses).
    void everyDeviceIsFoundOnALossyNetwork() {
        constexpr int Searches = 5;
        constexpr int Devices = 20;
        int listed = 0;
        for (int search = 0; search < Searches; ++search) {
            const auto lab = std::make_unique<LabWindow>();
            QVERIFY(lab->active);
            const std::string token = lab->window.ScanToken;
            // The request and its two copies, at 0.5 s and 1.5 s of the three seconds it listens.
            QTRY_COMPARE_WITH_TIMEOUT(ScansLogged(token).size(), std::size_t{3}, Timeout);
            std::size_t answers = 0;
            for (const LoggedScan& scan : ScansLogged(token)) {
                QCOMPARE(scan.from, std::string("10.66.1.1:6666"));
                answers += Devices - scan.lostBy;
            }
            // Every answer that devsim sent has arrived: nothing more can come.
            QTRY_COMPARE_WITH_TIMEOUT(AnswersTraced(lab->window), answers, Timeout);
            listed += lab->window.List_Device->count();
            QVERIFY(lab->boxes.shown.empty());
        }
        const int missed = Searches * Devices - listed;
        qInfo("missed %d of %d devices over %d searches", missed, Searches * Devices, Searches);
        // At most 1 %: with three copies, a device is missed only when all three are lost.
        QVERIFY2(missed * 100 <= Searches * Devices, qPrintable(QString::number(missed)));
    }

    // Lab: three interfaces, a device behind each; the firewall refuses whatever leaves cv1 for port
    // 6666, as a VPN refuses a broadcast it has no peer for.
    void anInterfaceThatCannotSendCostsOnlyItsOwnDevices() {
        QVERIFY(
            RunNft(QStringLiteral("add table inet cvout\n"
                                  "add chain inet cvout output { type filter hook output priority 0 ; }\n"
                                  "add rule inet cvout output oifname \"cv1\" udp dport 6666 drop\n")));
        LabWindow lab;
        QVERIFY(lab.active);
        QTRY_COMPARE_WITH_TIMEOUT(lab.Listed(), (QStringList{"Behind-2", "Behind-3"}), Timeout);

        QVERIFY(lab.boxes.shown.empty());
        QCOMPARE(lab.window.ActivatedFlag, QStringLiteral("Y"));
        const std::vector<std::string> trace(lab.window.Memo1.Lines().begin(),
                                             lab.window.Memo1.Lines().end());
        QVERIFY(std::find(trace.begin(), trace.end(),
                          "Send failed from 10.66.1.1 (cv1): Socket Error # 1 Operation not permitted.") !=
                trace.end());
        for (const LoggedScan& scan : ScansLogged(lab.window.ScanToken)) {
            QVERIFY2(scan.from != "10.66.1.1:6666", scan.from.c_str());
        }
        QVERIFY(RunNft(QStringLiteral("delete table inet cvout\n")));
    }
};

int main(int argc, char** argv) {
    if (!corvane::testing::InsideTheLab() || std::getenv("LAB_DEVSIM_LOG") == nullptr) {
        std::fprintf(stderr, "skipped: these tests broadcast; run them through tests/lab/lab.sh\n");
        return 77;
    }
    QApplication application(argc, argv);
    LabSearchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabSearchTest.moc"
