// The real endpoint and sending sequences in the lab (lab.sh), against devsim. Each CTest entry builds
// the lab shape its functions need and names them on the command line.
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "PrivateNetwork.h"
#include "model/TraceLog.h"
#include "net/HostAddress.h"
#include "net/LocalAddresses.h"
#include "net/SendingSequences.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"
#include "protocol/ControlBytes.h"
#include "support/InsideTheLab.h"

using corvane::model::TraceLog;
using corvane::net::SendingSequences;
using corvane::net::SocketError;
using corvane::net::UdpEndpoint;

namespace {

// Milliseconds, and only an upper limit: the QTRY macros check again and again, processing Qt
// events in between, and go on once the condition holds.
constexpr int Timeout = 10000;

// Reads the whole file anew on each call, which lets a QTRY macro watch it grow. The variable must
// be set, as main makes sure before a test runs; a file that cannot be opened gives no lines.
std::vector<std::string> DevsimLog() {
    std::vector<std::string> lines;
    std::ifstream file(std::getenv("LAB_DEVSIM_LOG"));
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// devsim's log from a given line on.
std::vector<std::string> DevsimLogFrom(std::size_t first) {
    // The log outlives each test, so a test notes its length first and later looks only at what
    // was added: 4 lines before and 7 now give the last 3. The min keeps the start from passing
    // the end.
    auto lines = DevsimLog();
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end()};
}

std::string LogLine(const std::string& from, const std::string& to, const std::string& kind,
                    const std::string& token) {
    return "from " + from + ":6666 to " + to + " " + kind + " " + token;
}

// Corvane's side of the lab: the endpoint, its trace and the sequences, recording every datagram.
struct Corvane {
    Corvane() {
        endpoint.SetReadHandler([this](const std::string& bytes, const corvane::net::Binding& binding,
                                       const corvane::net::Sender& sender) {
            if (bytes.empty() || bytes[0] != corvane::protocol::ENQ) {
                replies.push_back(bytes);
                bindings.push_back(binding.ip + ":" + std::to_string(binding.port));
                arrivals.push_back(sender.ip + " on " +
                                   corvane::net::InterfaceNameOf(sender.arrival.interfaceIndex) + " to " +
                                   corvane::net::DottedText(sender.arrival.localAddress));
            }
        });
    }
    std::vector<std::string> Trace() const { return {memo.Lines().begin(), memo.Lines().end()}; }

    UdpEndpoint endpoint;
    TraceLog memo;
    SendingSequences sequences{endpoint, memo};
    std::vector<std::string> replies;  // all but our own broadcasts coming back
    std::vector<std::string> bindings;
    std::vector<std::string> arrivals;  // "sender on interface to local address", as the kernel told it
    std::string token;
};

}  // namespace

class LabTest : public QObject {
    Q_OBJECT

  private slots:
    // Lab: three interfaces. An address with a peer on a link that carries broadcasts (as a VPN client or a
    // provider's point-to-point setup leaves it on eth0): the peer is not the link's broadcast address,
    // which the subnet's own addresses keep.
    void aPeerAddressIsNoBroadcastAddress() {
        QCOMPARE(
            std::system(
                "ip addr add 10.74.0.1/24 brd + dev cv2 && ip addr add 10.73.0.2 peer 10.73.0.1 dev cv3"),
            0);
        std::string told;
        for (const corvane::net::Ipv4Interface& entry : corvane::net::GetLocalIPv4Interfaces()) {
            if (entry.name.starts_with("cv") && entry.name.size() == 3) {  // not another test's tunnel
                told += "[" + entry.name + " " + entry.address + " " + entry.broadcast + "] ";
            }
        }
        QCOMPARE(
            std::system("ip addr del 10.74.0.1/24 dev cv2 && ip addr del 10.73.0.2 peer 10.73.0.1 dev cv3"),
            0);
        // The lab's own addresses are set without a broadcast address.
        QCOMPARE(told,
                 std::string("[cv1 10.66.1.1 ] [cv2 10.66.2.1 ] [cv2 10.74.0.1 10.74.0.255] [cv3 10.66.3.1 ] "
                             "[cv3 10.73.0.2 ] "));
    }

    // Lab: three interfaces.
    void localAddressesAreTheUpInterfacesInTableOrder() {
        using corvane::net::GetLocalIPv4List;
        // A tunnel carries no broadcast: it is listed among the interfaces, but no search goes out of it.
        QCOMPARE(
            std::system("ip tuntap add dev cvtun0 mode tun && ip addr add 10.66.8.1 peer 10.66.8.2 dev cvtun0"
                        " && ip link set cvtun0 up"),
            0);
        QVERIFY(GetLocalIPv4List() == (std::vector<std::string>{"10.66.1.1", "10.66.2.1", "10.66.3.1"}));
        const auto interfaces = corvane::net::GetLocalIPv4Interfaces();
        QCOMPARE(interfaces.size(), std::size_t{4});
        QCOMPARE(interfaces.back().name, std::string("cvtun0"));
        QVERIFY(interfaces.back().pointToPoint && !interfaces.back().carriesBroadcast);
        QVERIFY(!interfaces.front().pointToPoint && interfaces.front().carriesBroadcast);
        // Each carries its subnet, read from the table: 10.66.1.1/24, and the tunnel's own address alone.
        QCOMPARE(interfaces.front().subnet.address, corvane::net::Ipv4::FromOctets(10, 66, 1, 1));
        QCOMPARE(interfaces.front().subnet.prefix, 24);
        QCOMPARE(interfaces.back().subnet.address, corvane::net::Ipv4::FromOctets(10, 66, 8, 1));
        QCOMPARE(interfaces.back().subnet.prefix, 32);
        std::string why;
        QVERIFY2(corvane::testing::SetInterfaceUp("cv2", false, why), why.c_str());
        const auto withSecondDown = GetLocalIPv4List();
        QVERIFY2(corvane::testing::SetInterfaceUp("cv2", true, why), why.c_str());
        QVERIFY(withSecondDown == (std::vector<std::string>{"10.66.1.1", "10.66.3.1"}));
    }

    // Lab: three interfaces, devsim with one-per-link.json: a device on each link.
    void scanLeavesEveryInterfaceInTableOrder() {
        const std::size_t logStart = DevsimLog().size();
        Corvane corvane;
        corvane.sequences.SendScanBroadcast(corvane.token, 6666);

        QVERIFY(corvane.Trace() == (std::vector<std::string>{"10.66.1.1", "10.66.2.1", "10.66.3.1"}));
        QTRY_COMPARE_WITH_TIMEOUT(DevsimLogFrom(logStart).size(), std::size_t{3}, Timeout);
        const std::string& token = corvane.token;
        QVERIFY(DevsimLogFrom(logStart) ==
                (std::vector<std::string>{LogLine("10.66.1.1", "255.255.255.255", "SCAN", token),
                                          LogLine("10.66.2.1", "255.255.255.255", "SCAN", token),
                                          LogLine("10.66.3.1", "255.255.255.255", "SCAN", token)}));
        // Each link's device answers its link's request, and the listener takes every answer, told the
        // link each came in on.
        QTRY_COMPARE_WITH_TIMEOUT(corvane.replies.size(), std::size_t{3}, Timeout);
        for (std::size_t index = 0; index < 3; ++index) {
            QCOMPARE(corvane.replies[index].substr(0, 18), corvane::protocol::ACK + token);
            QCOMPARE(corvane.bindings[index], std::string("0.0.0.0:6666"));
        }
        std::vector<std::string> arrivals = corvane.arrivals;
        std::sort(arrivals.begin(), arrivals.end());
        QCOMPARE(arrivals,
                 (std::vector<std::string>{"10.66.1.20 on cv1 to 10.66.1.1", "10.66.2.20 on cv2 to 10.66.2.1",
                                           "10.66.3.20 on cv3 to 10.66.3.1"}));
    }

    // Lab: three interfaces, devsim with tests/lab/fixtures/instant.json: a device on each link that answers
    // within microseconds. The port is held from the first request on, so no answer finds it unbound.
    void anAnswerThatComesAtOnceIsNeverLost() {
        Corvane corvane;
        for (int search = 0; search < 20; ++search) {
            corvane.replies.clear();
            corvane.sequences.SendScanBroadcast(corvane.token, 6666);
            // One answer to the request of each interface.
            QTRY_COMPARE_WITH_TIMEOUT(corvane.replies.size(), std::size_t{3}, Timeout);
            for (const std::string& reply : corvane.replies) {
                QCOMPARE(reply.substr(0, 18), corvane::protocol::ACK + corvane.token);
            }
        }
    }

    // Lab: three interfaces, devsim with one-per-link.json.
    void scanSucceedsOnceTheHeldPortIsFree() {
        const std::size_t logStart = DevsimLog().size();
        Corvane corvane;
        {
            // Holds the port until the inner block ends. The second scan therefore has to stay
            // outside the block, and it uses the same Corvane to show that a failed bind leaves
            // nothing in its way.
            const corvane::testing::LoopbackPeer holder("0.0.0.0", 6666);
            try {
                corvane.sequences.SendScanBroadcast(corvane.token, 6666);
                QFAIL("the scan bound a port that another socket holds");
            } catch (const SocketError& error) {
                QCOMPARE(std::string(error.what()),
                         std::string("Could not bind socket. Address and port are already in use."));
            }
            QVERIFY(!corvane.endpoint.Active());
        }
        corvane.sequences.SendScanBroadcast(corvane.token, 6666);

        QTRY_COMPARE_WITH_TIMEOUT(corvane.replies.size(), std::size_t{3}, Timeout);
        const auto log = DevsimLogFrom(logStart);
        // Three lines in all, one per interface, also prove that the failed attempt sent nothing.
        QCOMPARE(log.size(), std::size_t{3});
        for (const std::string& line : log) {
            QVERIFY2(line.ends_with("SCAN " + corvane.token), line.c_str());
        }
    }

    // Lab: one interface without an IPv4 address, devsim with small.json.
    void scanWithoutAddressesLeavesOnceFromTheListener() {
        const std::size_t logStart = DevsimLog().size();
        Corvane corvane;
        corvane.sequences.SendScanBroadcast(corvane.token, 6666);

        QVERIFY(corvane.Trace().empty());
        QTRY_COMPARE_WITH_TIMEOUT(DevsimLogFrom(logStart).size(), std::size_t{1}, Timeout);
        QCOMPARE(DevsimLogFrom(logStart)[0], LogLine("0.0.0.0", "255.255.255.255", "SCAN", corvane.token));
        QCOMPARE(corvane.endpoint.BindingCount(), std::size_t{1});
    }

    // Lab: loopback only. No route carries a broadcast, so the send fails and the scan stops there.
    void scanWithOnlyLoopbackReportsTheUnreachableNetwork() {
        Corvane corvane;
        try {
            corvane.sequences.SendScanBroadcast(corvane.token, 6666);
            QFAIL("the scan went out without a route");
        } catch (const SocketError& error) {
            QCOMPARE(std::string(error.what()), std::string("Socket Error # 101\r\nNetwork is unreachable."));
        }
        QVERIFY(corvane.Trace().empty());
        // Unlike a failed bind, a failed send leaves the listener open. 101 is the Linux error
        // number for an unreachable network.
        QVERIFY(corvane.endpoint.Active());
        QCOMPARE(corvane.endpoint.BindingCount(), std::size_t{1});
    }

    // Lab: three interfaces, devsim with sample.json, the host name nas-one for 10.66.1.20.
    void detailQuery_data() {
        // The column names must match the QFETCH names in detailQuery. "from" is the local address
        // on the destination's subnet, "to" the address devsim is reached at, which for nas-one
        // differs from what was typed.
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("a device on the second interface, with Chinese folder names")
            << "10.66.2.30"
            << "10.66.2.1"
            << "10.66.2.30" << QStringList{"公共文件", "照片"};
        QTest::newRow("a host name, looked up") << "nas-one"
                                                << "10.66.1.1"
                                                << "10.66.1.20" << QStringList{"Public", "Media", "Backup"};
        QTest::newRow("a device whose disk is not initialised") << "10.66.1.40"
                                                                << "10.66.1.1"
                                                                << "10.66.1.40" << QStringList{};
    }
    void detailQuery() {
        QFETCH(QString, destination);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, folders);
        const std::size_t logStart = DevsimLog().size();
        Corvane corvane;
        corvane.sequences.SendDetailQuery(corvane.token, destination.toStdString(), 6666);

        QTRY_COMPARE_WITH_TIMEOUT(corvane.replies.size(), std::size_t{1}, Timeout);
        QCOMPARE(DevsimLogFrom(logStart), std::vector<std::string>{LogLine(
                                              from.toStdString(), to.toStdString(), "GET", corvane.token)});
        const std::string& reply = corvane.replies[0];
        QCOMPARE(reply.substr(0, 18), corvane::protocol::ACK + corvane.token);
        // Expected in every row: a device without an initialised disk still sends its LAN record,
        // only no HDDSPACE records.
        QVERIFY(reply.find("\x01LAN\x02") != std::string::npos);
        std::size_t folderRecords = 0;
        // Starts one byte after the last hit, or find would return the same record forever.
        for (auto at = reply.find("\x01HDDSPACE\x02"); at != std::string::npos;
             at = reply.find("\x01HDDSPACE\x02", at + 1)) {
            ++folderRecords;
        }
        QCOMPARE(folderRecords, static_cast<std::size_t>(folders.size()));
        for (const QString& folder : folders) {
            // The separators on both sides make the whole name match; without them "Media" would
            // also be found inside a longer name.
            QVERIFY(reply.find("FOLDER\x1D" + folder.toStdString() + "\x1E") != std::string::npos);
        }
    }

    // Lab: as detailQuery.
    void detailQueryToAnUnknownHostLeavesTheListener() {
        Corvane corvane;
        try {
            corvane.sequences.SendDetailQuery(corvane.token, "no-such-nas", 6666);
            QFAIL("a GET went to a host that does not exist");
        } catch (const SocketError& error) {
            // 11001 is the Windows Sockets number for an unknown host, so this message does not
            // carry a Linux number as the unreachable network's does.
            QCOMPARE(std::string(error.what()), std::string("Socket Error # 11001\r\nHost not found."));
        }
        QVERIFY(corvane.endpoint.Active());
        QCOMPARE(corvane.endpoint.BindingCount(), std::size_t{1});
    }

    // Lab: one interface, devsim with tests/lab/fixtures/misbehaving.json (replies go out in its order).
    void misbehavingDevicesOverTheWire() {
        Corvane corvane;
        corvane.sequences.SendScanBroadcast(corvane.token, 6666);

        // Waits for the last device's reply rather than for a count: as replies go out in fixture
        // order, whatever comes earlier has arrived by then. The empty check has to come first,
        // since back() needs an element.
        QTRY_VERIFY_WITH_TIMEOUT(
            !corvane.replies.empty() && corvane.replies.back().find("Wrong-Token") != std::string::npos,
            Timeout);
        QCOMPARE(corvane.replies.size(), std::size_t{4});
        QVERIFY(corvane.replies[0].find("Twice") != std::string::npos);
        QCOMPARE(corvane.replies[1], corvane.replies[0]);
        // A datagram without bytes must reach the handler like any other instead of being dropped
        // on the way.
        QCOMPARE(corvane.replies[2], std::string());
        QVERIFY(corvane.replies[3].substr(1, 17) != corvane.token);
    }
};

int main(int argc, char** argv) {
    // Comes before anything that could send, so a run outside the lab broadcasts nothing. 77 is
    // the customary exit status for a skipped test.
    if (!corvane::testing::InsideTheLab() || std::getenv("LAB_DEVSIM_LOG") == nullptr) {
        std::fprintf(stderr, "skipped: these tests broadcast; run them through tests/lab/lab.sh\n");
        return 77;
    }
    QCoreApplication application(argc, argv);
    LabTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LabTest.moc"
