// What the kernel learns of the endpoint's datagrams that cannot be delivered (its error queue), inside
// a network namespace of the test's own: on loopback, and beyond a router in a second namespace.
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"
#include "PrivateNetwork.h"
#include "net/DeliveryError.h"
#include "net/HostAddress.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"
#include "support/EventLoopTurns.h"

using corvane::net::DeliveryError;
using corvane::net::UdpEndpoint;
using corvane::testing::LoopbackPeer;
using corvane::testing::TurnEventLoop;

namespace {

constexpr std::uint16_t Port = 6666;
// A GET as the window sends it.
const std::string Get =
    "\x05"
    "20110322095905042\x01GET\x02\x03\x04";

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// The endpoint listening on all interfaces, with every datagram and every delivery error recorded.
struct Listener {
    Listener() {
        endpoint.SetReadHandler([this](const std::string& bytes, const corvane::net::Binding&,
                                       const corvane::net::Sender&) { received.push_back(bytes); });
        endpoint.SetDeliveryErrorWatcher([this](const DeliveryError& error) { errors.push_back(error); });
        endpoint.Activate();
    }
    UdpEndpoint endpoint;
    std::vector<std::string> received;
    std::vector<DeliveryError> errors;
};

// The namespace's count of ICMP "destination unreachable" messages received, from /proc/net/snmp.
long DestinationUnreachablesReceived() {
    std::ifstream file("/proc/net/snmp");
    std::string names;
    std::string values;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("Icmp: In")) {
            names = line;
        } else if (line.starts_with("Icmp: ") && !names.empty() && values.empty()) {
            values = line;
        }
    }
    std::istringstream nameWords(names);
    std::istringstream valueWords(values);
    std::string name;
    std::string value;
    while (nameWords >> name && valueWords >> value) {
        if (name == "InDestUnreachs") {
            return std::stol(value);
        }
    }
    return -1;
}

// Waits, without running the event loop (which would read the error at once), until the kernel has taken
// in more ICMP errors than before; a bounded wait for an event, not a guessed sleep.
bool IcmpArrivedSince(long before) {
    for (int turn = 0; turn < 5000; ++turn) {
        if (DestinationUnreachablesReceived() > before) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A GET to a port of loopback where nothing listens, and the ICMP error it brings taken in by the kernel:
// the error now waits in the socket's queue, and is pending.
bool LeftAnErrorPending(UdpEndpoint& endpoint, std::uint16_t closedPort) {
    const long before = DestinationUnreachablesReceived();
    endpoint.Send(Get, "127.0.0.1", closedPort);
    return IcmpArrivedSince(before);
}

// ICMP "port unreachable" messages for datagrams that the endpoint's port 6666 never sent, as fast as the
// kernel takes them, from a thread of their own while the test sends: every one the kernel matches to the
// endpoint's socket leaves an error pending there, as a router's flood of them does on another CPU.
class ForgedUnreachables {
  public:
    ForgedUnreachables() : fd_(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)) {
        if (fd_ >= 0) {
            thread_ = std::thread([this] { Send(); });
        }
    }
    ~ForgedUnreachables() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool Sending() const { return fd_ >= 0; }
    long Sent() const { return sent_; }

  private:
    void Send() {
        // ICMP header, then the quoted IP header (127.0.0.1 to 127.0.0.9, UDP) and UDP header (6666 to 9).
        std::array<unsigned char, 8 + 20 + 8> message{3, 3};
        const std::array<unsigned char, 20> quotedIp{0x45, 0, 0,   36, 0, 0, 0,   0, 64, IPPROTO_UDP,
                                                     0,    0, 127, 0,  0, 1, 127, 0, 0,  9};
        std::copy(quotedIp.begin(), quotedIp.end(), message.begin() + 8);
        const std::array<unsigned char, 8> quotedUdp{6666 >> 8, 6666 & 0xFF, 0, 9, 0, 16, 0, 0};
        std::copy(quotedUdp.begin(), quotedUdp.end(), message.begin() + 28);
        std::uint32_t sum = 0;
        for (std::size_t index = 0; index < message.size(); index += 2) {
            sum += static_cast<std::uint32_t>(message[index] << 8 | message[index + 1]);
        }
        sum = (sum & 0xFFFF) + (sum >> 16);
        const auto checksum = static_cast<std::uint16_t>(~(sum + (sum >> 16)));
        message[2] = static_cast<unsigned char>(checksum >> 8);
        message[3] = static_cast<unsigned char>(checksum & 0xFF);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (!stop_) {
            if (sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to) > 0) {
                ++sent_;
            }
        }
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<long> sent_{0};
    std::thread thread_;
};

std::string Dotted(corvane::net::Ipv4 address) {
    return corvane::net::DottedText(address);
}

// A router in a network namespace of its own, held by a process of the test's: the link 10.77.0.0/24
// between this namespace (.1) and the router (.2), the default route through it. The router forwards,
// sends its ICMP errors at once, and has an unreachable route, a prohibit route, and no route elsewhere.
class Router {
  public:
    Router() {
        holder_.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("--"),
                                                  QStringLiteral("sleep"), QStringLiteral("300")});
        if (!holder_.waitForStarted()) {
            return;
        }
        const std::string pid = std::to_string(holder_.processId());
        const std::string inside = "nsenter -t " + pid + " -n -- ";
        // unshare becomes the sleep once the namespace is made.
        for (int turn = 0; turn < 5000 && SameNamespace(pid); ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ready_ = !SameNamespace(pid) &&
                 Run("ip link add cvr0 type veth peer name cvr1 netns " + pid +
                     " && ip addr add 10.77.0.1/24 dev cvr0 && ip link set cvr0 up"
                     " && ip route add default via 10.77.0.2"
                     // No neighbour on the own link: ARP gives up after one probe of 100 ms.
                     " && sysctl -qw net.ipv4.neigh.cvr0.mcast_solicit=1 "
                     "net.ipv4.neigh.cvr0.retrans_time_ms=100") &&
                 Run(inside +
                     "sh -c 'ip link set lo up && ip addr add 10.77.0.2/24 dev cvr1 && ip link set cvr1 up"
                     " && sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_ratelimit=0 net.ipv4.icmp_ratemask=0"
                     " && ip route add unreachable 10.78.1.0/24 && ip route add prohibit 10.78.2.0/24'");
    }
    ~Router() {
        Run("ip link del cvr0 2>/dev/null");
        holder_.kill();
        holder_.waitForFinished();
    }
    bool Ready() const { return ready_; }

  private:
    static bool SameNamespace(const std::string& pid) {
        char own[64] = {};
        char its[64] = {};
        const ssize_t ownLength = readlink("/proc/self/ns/net", own, sizeof own - 1);
        const ssize_t itsLength = readlink(("/proc/" + pid + "/ns/net").c_str(), its, sizeof its - 1);
        return ownLength > 0 && itsLength > 0 && std::string(own) == std::string(its);
    }

    QProcess holder_;
    bool ready_ = false;
};

}  // namespace

class ErrorQueueTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // Loopback's own ICMP errors are never rate-limited; the test's namespace sends them at once too.
        QVERIFY(Run("sysctl -qw net.ipv4.icmp_ratelimit=0 net.ipv4.icmp_ratemask=0"));
    }

    // A GET to a port where nothing listens: the destination itself answers "port unreachable", told with
    // the datagram's destination and as much of it as the ICMP message quotes.
    void aRefusedDatagramIsToldWithItsDestinationAndQuote() {
        Listener listener;
        listener.endpoint.Send(Get, "127.0.0.3", 7010);
        QTRY_COMPARE(listener.errors.size(), std::size_t{1});
        const DeliveryError& error = listener.errors.front();
        QCOMPARE(Dotted(error.destination), std::string("127.0.0.3"));
        QCOMPARE(error.port, std::uint16_t{7010});
        QCOMPARE(error.error, ECONNREFUSED);
        QVERIFY(error.icmp);
        QCOMPARE(corvane::net::IcmpMeaning(error.type, error.code), std::string("port unreachable"));
        QCOMPARE(Dotted(error.reporter), std::string("127.0.0.3"));
        QCOMPARE(error.quote, Get);
        QVERIFY(corvane::net::QuoteMayBeOf(error.quote, "20110322095905042"));
        QVERIFY(!corvane::net::QuoteMayBeOf(error.quote, "20110322095905043"));
        QVERIFY(listener.endpoint.Active());
    }

    // An ICMP error leaves an error pending on the socket, which fails the next send once, whatever its
    // destination: that send is not failed, and the datagram leaves.
    void aSendIsNotFailedByTheErrorOfAnEarlierDatagram() {
        Listener listener;
        const LoopbackPeer device("127.0.0.1", 7011);
        QVERIFY(LeftAnErrorPending(listener.endpoint, 7012));
        listener.endpoint.Send("after the error", "127.0.0.1", 7011);
        const auto received = device.Receive();
        QVERIFY(received.has_value());
        QCOMPARE(received->bytes, std::string("after the error"));
        QTRY_COMPARE(listener.errors.size(), std::size_t{1});
    }

    // The pending error also fails the next read once; a datagram that waits behind it is still
    // delivered, and the endpoint stays active.
    void aReadIsNotFailedByTheErrorOfAnEarlierDatagram() {
        Listener listener;
        const LoopbackPeer device("127.0.0.1", 7013);
        QVERIFY(LeftAnErrorPending(listener.endpoint, 7014));
        device.SendTo("127.0.0.1", Port, "answer behind the error");
        QTRY_COMPARE(listener.received, std::vector<std::string>{"answer behind the error"});
        QTRY_COMPARE(listener.errors.size(), std::size_t{1});
        QVERIFY(listener.endpoint.Active());
    }

    // An error in the queue whose pending error a send took: the socket signals it (POLLERR) with nothing
    // to read, and the notifier would wake again at every turn of the event loop until it is read.
    void anErrorInTheQueueWakesTheNotifierOnce() {
        Listener listener;
        const LoopbackPeer device("127.0.0.1", 7015);
        QVERIFY(LeftAnErrorPending(listener.endpoint, 7016));
        listener.endpoint.Send("takes the pending error", "127.0.0.1", 7015);
        QVERIFY(device.Receive().has_value());
        TurnEventLoop(50);
        QVERIFY2(listener.endpoint.WakeUps() <= 2, qPrintable(QString::number(listener.endpoint.WakeUps())));
        QCOMPARE(listener.errors.size(), std::size_t{1});
    }

    // A sweep of a range where no address listens: an ICMP error for each of 3,000 datagrams, with a
    // device's answer after every one, the event loop turning between slices of them as a sweep's alarm
    // lets it. No send fails, every answer is delivered in order, every error is told, and once all is
    // read the notifier rests.
    void aFloodOfErrorsLosesNoAnswerAndDoesNotSpin() {
        Listener listener;
        const LoopbackPeer device("127.0.0.1", 7017);
        constexpr int Count = 3000;
        std::vector<std::string> answers;
        for (int index = 0; index < Count; ++index) {
            listener.endpoint.Send(Get, "127.0.1." + std::to_string(1 + index % 250),
                                   static_cast<std::uint16_t>(20000 + index));
            answers.push_back("answer " + std::to_string(index));
            device.SendTo("127.0.0.1", Port, answers.back());
            if (index % 40 == 0) {
                QCoreApplication::processEvents();
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(listener.received.size(), answers.size(), 20000);
        QVERIFY(listener.received == answers);
        QTRY_COMPARE_WITH_TIMEOUT(listener.errors.size(), std::size_t{Count}, 20000);
        const std::size_t wakeUps = listener.endpoint.WakeUps();
        TurnEventLoop(50);
        QCOMPARE(listener.endpoint.WakeUps(), wakeUps);
        std::printf("%zu wake-ups for %d answers and %d errors\n", wakeUps, Count, Count);
    }

    // ICMP errors arriving without pause while the endpoint sends, as from a router's flood handled on
    // another CPU: a send may find a new error pending at every try, and is not failed for them. Every
    // datagram reaches the device.
    void noSendFailsWhileErrorsArriveWithoutPause() {
        Listener listener;
        const LoopbackPeer device("127.0.0.1", 7020);
        constexpr int Count = 2000;
        {
            const ForgedUnreachables flood;
            QVERIFY(flood.Sending());
            QVERIFY(IcmpArrivedSince(DestinationUnreachablesReceived() + 100));
            for (int index = 0; index < Count; ++index) {
                const std::string datagram = "datagram " + std::to_string(index);
                listener.endpoint.Send(datagram, "127.0.0.1", 7020);
                const auto received = device.Receive();
                QVERIFY(received.has_value());
                QCOMPARE(received->bytes, datagram);
            }
            std::printf("%ld ICMP errors forged during the sends\n", flood.Sent());
        }
        TurnEventLoop(20);
        QVERIFY(!listener.errors.empty());
        QVERIFY(listener.endpoint.Active());
    }

    // While delivery is held (the Refresh wait) no notifier runs: what the wait reads off takes the
    // errors too, which would otherwise take the room of answers in the socket's buffer. A send of the
    // wait (a copy of the SCAN) has taken the pending error, so no read fails to tell of them.
    void aHeldWaitReadsTheErrorsWithTheAnswers() {
        Listener listener;
        const LoopbackPeer device("127.0.0.1", 7018);
        listener.endpoint.SetDeliveryHeld(true);
        const long before = DestinationUnreachablesReceived();
        for (int index = 0; index < 100; ++index) {
            listener.endpoint.Send(Get, "127.0.0.1", static_cast<std::uint16_t>(21000 + index));
        }
        QVERIFY(IcmpArrivedSince(before + 99));
        listener.endpoint.Send("copy", "127.0.0.1", 7018);
        QVERIFY(device.Receive().has_value());
        device.SendTo("127.0.0.1", Port, "held answer");
        std::vector<std::string> taken;
        listener.endpoint.TakeWaiting([&](const std::string& bytes, const corvane::net::Binding&,
                                          const corvane::net::Sender&) { taken.push_back(bytes); });
        QCOMPARE(taken, std::vector<std::string>{"held answer"});
        QCOMPARE(listener.errors.size(), std::size_t{100});
        QVERIFY(listener.received.empty());
        listener.endpoint.SetDeliveryHeld(false);
    }

    // Beyond a router: who answers a datagram that cannot be delivered, as the kernel tells it.
    void whoAnswersAnUndeliverableDatagram_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<QString>("reporter");
        QTest::newRow("a router's unreachable route")
            << "10.78.1.5" << 6666 << EHOSTUNREACH << "host unreachable"
            << "10.77.0.2";
        QTest::newRow("a router's prohibit route")
            << "10.78.2.5" << 6666 << EHOSTUNREACH << "communication administratively prohibited"
            << "10.77.0.2";
        QTest::newRow("a router without a route there")
            << "10.79.0.5" << 6666 << ENETUNREACH << "network unreachable"
            << "10.77.0.2";
        QTest::newRow("the router itself, nothing listening on the port")
            << "10.77.0.2" << 6666 << ECONNREFUSED << "port unreachable"
            << "10.77.0.2";
        QTest::newRow("no neighbour on the own link: this host tells itself")
            << "10.77.0.50" << 6666 << EHOSTUNREACH << "host unreachable"
            << "10.77.0.1";
    }
    void whoAnswersAnUndeliverableDatagram() {
        QFETCH(QString, destination);
        QFETCH(int, port);
        QFETCH(int, error);
        QFETCH(QString, meaning);
        QFETCH(QString, reporter);
        const Router router;
        QVERIFY(router.Ready());
        Listener listener;
        listener.endpoint.Send(Get, destination.toStdString(), static_cast<std::uint16_t>(port));
        QTRY_COMPARE_WITH_TIMEOUT(listener.errors.size(), std::size_t{1}, 10000);
        const DeliveryError& told = listener.errors.front();
        QCOMPARE(QString::fromStdString(Dotted(told.destination)), destination);
        QCOMPARE(int{told.port}, port);
        QCOMPARE(told.error, error);
        QVERIFY(told.icmp);
        QCOMPARE(QString::fromStdString(corvane::net::IcmpMeaning(told.type, told.code)), meaning);
        QCOMPARE(QString::fromStdString(Dotted(told.reporter)), reporter);
        QCOMPARE(told.quote, Get);
    }

    // A route of this host's own that refuses the destination fails the send itself, with its own error:
    // nothing went out, so the error queue tells nothing of it.
    void anOwnUnreachableRouteFailsTheSendAndTellsNoError() {
        QVERIFY(Run("ip route add unreachable 10.81.0.0/16"));
        Listener listener;
        const LoopbackPeer device("127.0.0.1", 7019);
        try {
            listener.endpoint.Send(Get, "10.81.0.5", Port);
            QFAIL("the send succeeded");
        } catch (const corvane::net::SocketError& failure) {
            QCOMPARE(QString::fromStdString(failure.what()),
                     QStringLiteral("Socket Error # 113\r\nNo route to host."));
        }
        listener.endpoint.Send("after it", "127.0.0.1", 7019);
        QVERIFY(device.Receive().has_value());
        TurnEventLoop(20);
        QVERIFY(listener.errors.empty());
        QVERIFY(listener.endpoint.Active());
        QVERIFY(Run("ip route del unreachable 10.81.0.0/16"));
    }
};

int main(int argc, char** argv) {
    std::string why;
    if (!corvane::testing::EnterPrivateNetwork(why)) {
        std::fprintf(stderr, "skipped: %s\n", why.c_str());
        return 77;
    }
    QCoreApplication application(argc, argv);
    ErrorQueueTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ErrorQueueTest.moc"
