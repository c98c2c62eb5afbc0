// The real endpoint on loopback, inside a network namespace of the test's own.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTest>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "PrivateNetwork.h"
#include "model/TraceLog.h"
#include "net/SendingSequences.h"
#include "net/SocketError.h"
#include "net/UdpEndpoint.h"
#include "protocol/ReplyIntake.h"
#include "support/EventLoopTurns.h"
#include "support/HexBytes.h"

using corvane::net::Binding;
using corvane::net::SocketError;
using corvane::net::UdpEndpoint;
using corvane::testing::LoopbackPeer;
using corvane::testing::TurnEventLoop;

namespace {
// Once armed with a size, the next allocation of exactly that many bytes fails.
std::atomic<std::size_t> failingAllocationSize{0};
}  // namespace

// Replaces allocation for the whole program. The exchange disarms in the same step that matches,
// so a single allocation fails even with several threads. It works on a local copy because a
// failed exchange overwrites its first argument. Size 0 is left out, since 0 means disarmed, and
// is served with one byte because new may not return null.
void* operator new(std::size_t size) {
    std::size_t armed = size;
    if (size != 0 && failingAllocationSize.compare_exchange_strong(armed, 0)) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
// Memory from the operator above comes from malloc, so both forms of delete must hand it to free;
// the compiler may call the sized one as well.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

constexpr std::uint16_t Port = 6666;

struct Delivery {
    std::string bytes;
    Binding binding;
    corvane::net::Sender sender;
};

// Records every delivery and how deeply the handler was nested when it came.
struct Recorder {
    std::vector<Delivery> deliveries;
    int depth = 0;
    int deepest = 0;
    std::function<void(const std::string&)> whileHandling;

    corvane::net::ReadHandler Handler() {
        return [this](const std::string& bytes, const Binding& binding, const corvane::net::Sender& sender) {
            ++depth;
            deepest = std::max(deepest, depth);
            deliveries.push_back({bytes, binding, sender});
            try {
                if (whileHandling) {
                    whileHandling(bytes);
                }
            } catch (...) {
                --depth;
                throw;
            }
            --depth;
        };
    }

    std::vector<std::string> Bytes() const {
        std::vector<std::string> bytes;
        for (const Delivery& delivery : deliveries) {
            bytes.push_back(delivery.bytes);
        }
        return bytes;
    }
};

// The bytes repeat every 251 positions: with seed 'a', index 0 and index 251 both hold 'a'. That
// period divides no power of two, so a block moved by such a size changes the content and the
// comparison fails.
std::string Pattern(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<char>(seed + static_cast<char>(index % 251));
    }
    return bytes;
}

std::unique_ptr<UdpEndpoint> ListeningOn(const std::vector<std::string>& ips, Recorder& recorder,
                                         std::uint16_t port = Port) {
    auto endpoint = std::make_unique<UdpEndpoint>();
    for (const std::string& ip : ips) {
        endpoint->AddBinding(ip, port);
    }
    endpoint->SetReadHandler(recorder.Handler());
    endpoint->Activate();
    return endpoint;
}

}  // namespace

class UdpEndpointTest : public QObject {
    Q_OBJECT

  private slots:
    // The rows stand on both sides of the limit, 8192 and 8193. The largest, 65507, is 65535 less
    // 20 bytes of IP header and 8 of UDP header.
    void receiveLimit_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("an empty datagram is delivered, with no bytes") << 0 << true;
        QTest::newRow("a one-byte datagram is delivered") << 1 << true;
        QTest::newRow("a datagram of exactly 8192 bytes is delivered whole") << 8192 << true;
        QTest::newRow("a datagram of 8193 bytes is dropped whole") << 8193 << false;
        QTest::newRow("the largest UDP datagram is dropped whole") << 65507 << false;
    }
    void receiveLimit() {
        QFETCH(int, size);
        QFETCH(bool, delivered);
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        const LoopbackPeer peer;
        const std::string datagram = Pattern(static_cast<std::size_t>(size), 'a');
        peer.SendTo("127.0.0.1", Port, datagram);
        // Marks the end: datagrams on one loopback socket keep their order, so once this one is
        // delivered, the one before it has been either delivered or dropped.
        peer.SendTo("127.0.0.1", Port, "next");

        QTRY_VERIFY(!recorder.deliveries.empty() && recorder.deliveries.back().bytes == "next");
        const std::vector<std::string> expected =
            delivered ? std::vector<std::string>{datagram, "next"} : std::vector<std::string>{"next"};
        QVERIFY(recorder.Bytes() == expected);
    }

    void bindingIsReportedAsBound() {
        Recorder recorder;
        {
            // Lives only inside this block, which frees its socket before the next endpoint is
            // made. The recorder stays and collects from both.
            const auto listener = ListeningOn({}, recorder);
            LoopbackPeer().SendTo("127.0.0.1", Port, "to the listener");
            QTRY_COMPARE(recorder.deliveries.size(), std::size_t{1});
        }
        const auto bound = ListeningOn({"127.0.0.2"}, recorder, 7000);
        LoopbackPeer().SendTo("127.0.0.2", 7000, "to one address");
        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{2});

        QCOMPARE(recorder.deliveries[0].binding.ip, std::string("0.0.0.0"));
        QCOMPARE(recorder.deliveries[0].binding.port, Port);
        QCOMPARE(recorder.deliveries[1].binding.ip, std::string("127.0.0.2"));
        QCOMPARE(recorder.deliveries[1].binding.port, std::uint16_t{7000});
    }

    void theSenderComesWithTheDatagram() {
        Recorder recorder;
        const auto listener = ListeningOn({}, recorder);
        LoopbackPeer("127.0.0.3", 7006).SendTo("127.0.0.1", Port, "from a device");
        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{1});
        QCOMPARE(recorder.deliveries[0].sender.ip, std::string("127.0.0.3"));
        QCOMPARE(recorder.deliveries[0].sender.port, std::uint16_t{7006});
    }

    // The search sends each interface's request from the one listener, with the interface's address as
    // the source: it leaves as if from that address and the listener's port, and the port stays held.
    void aSendFromAnAddressLeavesFromItAndTheListenersPort() {
        Recorder recorder;
        const auto listener = ListeningOn({}, recorder);
        const LoopbackPeer device("127.0.0.1", 7005);
        listener->SendFromAddress("127.0.0.2", "request", "127.0.0.1", 7005, 0);

        const auto received = device.Receive();
        QVERIFY(received.has_value());
        QCOMPARE(received->bytes, std::string("request"));
        QCOMPARE(received->fromIp, std::string("127.0.0.2"));
        QCOMPARE(received->fromPort, Port);
        QVERIFY(listener->Active());
        QVERIFY_THROWS_EXCEPTION(SocketError,
                                 listener->SendFromAddress("10.9.9.9", "x", "127.0.0.1", 7005, 0));
        QVERIFY_THROWS_EXCEPTION(SocketError,
                                 listener->SendFromAddress("not an address", "x", "127.0.0.1", 7005, 0));
    }

    // A modal box opened by the handler runs a loop of its own; datagrams on any binding wait meanwhile.
    void datagramsWaitWhileTheHandlerRuns() {
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1", "127.0.0.2"}, recorder);
        const LoopbackPeer peer;
        // Over 3000 bytes long, so the final comparison also shows that a waiting datagram comes
        // through complete.
        const std::string second = "second" + Pattern(3000, 'b');
        std::size_t deliveredDuringLoop = 0;
        recorder.whileHandling = [&](const std::string& bytes) {
            if (bytes != "first") {
                return;
            }
            peer.SendTo("127.0.0.1", Port, second);
            peer.SendTo("127.0.0.2", Port, "third");
            peer.SendTo("127.0.0.1", Port, "fourth");
            // Gives the endpoint twenty chances to deliver into the running handler. The count
            // taken afterwards must still be 1, that of "first" itself.
            TurnEventLoop();
            deliveredDuringLoop = recorder.deliveries.size();
        };
        peer.SendTo("127.0.0.1", Port, "first");

        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{4});
        QCOMPARE(deliveredDuringLoop, std::size_t{1});
        QCOMPARE(recorder.deepest, 1);
        // Order is promised within one socket, not between two, so only the deliveries of the
        // first binding are compared in sequence.
        std::vector<std::string> onFirst;
        for (const Delivery& delivery : recorder.deliveries) {
            if (delivery.binding.ip == "127.0.0.1") {
                onFirst.push_back(delivery.bytes);
            }
        }
        QVERIFY(onFirst == (std::vector<std::string>{"first", second, "fourth"}));
    }

    // A loop the handler runs (a modal box) while datagrams wait: the socket stays readable all along,
    // and that loop neither hands them over nor keeps waking for them.
    void aLoopInsideTheHandlerNeitherDeliversNorSpins() {
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1", "127.0.0.2"}, recorder);
        const LoopbackPeer peer;
        int wakeUps = 0;
        std::size_t deliveredDuringLoop = 0;
        recorder.whileHandling = [&](const std::string& bytes) {
            if (bytes != "first") {
                return;
            }
            peer.SendTo("127.0.0.1", Port, "waits on the same socket");
            peer.SendTo("127.0.0.2", Port, "waits on the other");
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            const auto counting = QObject::connect(QAbstractEventDispatcher::instance(),
                                                   &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
            loop.exec();
            QObject::disconnect(counting);
            deliveredDuringLoop = recorder.deliveries.size();
        };
        peer.SendTo("127.0.0.1", Port, "first");

        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{3});
        QCOMPARE(deliveredDuringLoop, std::size_t{1});
        QCOMPARE(recorder.deepest, 1);
        // An idle loop wakes a few times in 100 ms (the notifiers' first call, the timer); one that
        // spins on a readable socket wakes thousands of times.
        QVERIFY2(wakeUps < 50, qPrintable(QString::number(wakeUps) + " wake-ups"));
    }

    void heldDeliveryWaitsInTheSocket() {
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        const LoopbackPeer peer;
        endpoint->SetDeliveryHeld(true);
        for (const char* bytes : {"a", "b", "c"}) {
            peer.SendTo("127.0.0.1", Port, bytes);
        }
        // Without these turns the empty list would prove nothing, as no notifier would have been
        // polled.
        TurnEventLoop();
        QVERIFY(recorder.deliveries.empty());

        // Held again from inside the handler, as a wait started by a reply would.
        recorder.whileHandling = [&](const std::string& bytes) {
            if (bytes == "a") {
                // By now "b" and "c" are already waiting, so the endpoint must look at the hold
                // again after each handler call and not empty the socket in one go.
                endpoint->SetDeliveryHeld(true);
            }
        };
        endpoint->SetDeliveryHeld(false);
        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{1});
        TurnEventLoop();
        QCOMPARE(recorder.deliveries.size(), std::size_t{1});

        // Releasing the hold must deliver what arrived before it, with no new datagram to wake the
        // endpoint.
        endpoint->SetDeliveryHeld(false);
        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{3});
        QVERIFY(recorder.Bytes() == (std::vector<std::string>{"a", "b", "c"}));
    }

    // A reply that lands between a send and the rebinding right after it is handed over, not lost.
    void waitingDatagramsAreHandedOverAtDeactivation() {
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        const LoopbackPeer peer;
        for (const char* bytes : {"first", "second"}) {
            peer.SendTo("127.0.0.1", Port, bytes);  // on loopback it is in the socket once sent
        }
        // No event loop has run since the sends, so both deliveries can only come from inside this
        // call.
        endpoint->Deactivate();
        QVERIFY(!endpoint->Active());
        QVERIFY(recorder.Bytes() == (std::vector<std::string>{"first", "second"}));
    }

    // What waited on the old socket goes with it; the new one delivers, and not into the running handler.
    void handlerMayRebindTheEndpoint() {
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        const LoopbackPeer peer;
        recorder.whileHandling = [&](const std::string& bytes) {
            if (bytes != "rebind") {
                return;
            }
            // Called from inside the handler, this must not hand over the two waiting datagrams,
            // unlike a deactivation from outside, since that would nest the handler.
            endpoint->Deactivate();
            endpoint->DropBindings();
            endpoint->AddBinding("127.0.0.1", 7000);
            endpoint->Activate();
            peer.SendTo("127.0.0.1", 7000, "on the new socket");
            // The new socket already holds a datagram while this loop runs, yet it may be
            // delivered only after the handler has returned; the depth of 1 checks that.
            TurnEventLoop();
        };
        for (const char* bytes : {"rebind", "lost with the old socket", "lost too"}) {
            peer.SendTo("127.0.0.1", Port, bytes);
        }

        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{2});
        // More turns after the expected count, to catch a late delivery of the lost datagrams.
        TurnEventLoop();
        QVERIFY(recorder.Bytes() == (std::vector<std::string>{"rebind", "on the new socket"}));
        QCOMPARE(recorder.deepest, 1);
    }

    // Datagrams are read many at a time; a handler that ends the hand-over halfway through a read
    // gets none after it, and a hold loses none of what was read.
    void aHandlerEndsTheHandOverWhereverItStands_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("deliveredAtOnce");
        QTest::addColumn<int>("deliveredInTheEnd");
        for (const int at : {1, 3, 40, 99}) {
            const QByteArray row = QByteArray::number(at);
            QTest::newRow("destroyed at " + row) << "destroy" << at << at << at;
            QTest::newRow("deactivated at " + row) << "deactivate" << at << at << at;
            QTest::newRow("held at " + row) << "hold" << at << at << 100;
            QTest::newRow("handler replaced at " + row) << "replace" << at << 100 << 100;
        }
    }

    void aHandlerEndsTheHandOverWhereverItStands() {
        QFETCH(QString, action);
        QFETCH(int, at);
        QFETCH(int, deliveredAtOnce);
        QFETCH(int, deliveredInTheEnd);
        Recorder recorder;
        auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        std::vector<std::string> sent;
        std::vector<std::string> toTheNewHandler;
        recorder.whileHandling = [&](const std::string&) {
            if (static_cast<int>(recorder.deliveries.size()) != at) {
                return;
            }
            if (action == "destroy") {
                endpoint.reset();
            } else if (action == "deactivate") {
                endpoint->Deactivate();
            } else if (action == "hold") {
                endpoint->SetDeliveryHeld(true);
            } else {
                endpoint->SetReadHandler(
                    [&](const std::string& bytes, const Binding&, const corvane::net::Sender&) {
                        toTheNewHandler.push_back(bytes);
                    });
            }
        };
        const LoopbackPeer peer;
        // All in the socket before the event loop turns, so that one wake-up reads them in batches.
        for (int index = 0; index < 100; ++index) {
            sent.push_back("datagram " + std::to_string(index));
            peer.SendTo("127.0.0.1", Port, sent.back());
        }
        TurnEventLoop();
        const auto all = [&] {
            std::vector<std::string> bytes = recorder.Bytes();
            bytes.insert(bytes.end(), toTheNewHandler.begin(), toTheNewHandler.end());
            return bytes;
        };
        QCOMPARE(static_cast<int>(all().size()), deliveredAtOnce);
        if (action == "hold") {
            endpoint->SetDeliveryHeld(false);
        }
        TurnEventLoop();
        QCOMPARE(static_cast<int>(all().size()), deliveredInTheEnd);
        QVERIFY(all() == std::vector<std::string>(sent.begin(), sent.begin() + deliveredInTheEnd));
        QCOMPARE(static_cast<int>(recorder.deliveries.size()),
                 std::min(at, deliveredInTheEnd) + (action == "hold" ? 100 - at : 0));
        QCOMPARE(recorder.deepest, 1);
    }

    // Each datagram of a read keeps its own arrival: the local address it was sent to, the interface.
    // Their lengths grow, shrink, repeat and fall to nothing, as the handler's copy is reused.
    void eachDatagramOfABatchKeepsItsOrderAndLink() {
        Recorder recorder;
        const auto endpoint = ListeningOn({""}, recorder);
        const LoopbackPeer peer;
        std::vector<std::string> sent;
        std::vector<std::string> sentTo;
        for (int index = 0; index < 150; ++index) {
            sentTo.push_back(index % 3 == 0 ? "127.0.0.2" : "127.0.0.1");
            if (index % 7 == 5) {
                sent.emplace_back();
            } else if (index / 10 == 10) {
                sent.push_back(Pattern(500, static_cast<char>('a' + index % 10)));
            } else {
                sent.push_back(std::to_string(index) +
                               Pattern(static_cast<std::size_t>(index * 37 % 1200), 'l'));
            }
            peer.SendTo(sentTo.back(), Port, sent.back());
        }
        QTRY_COMPARE(recorder.deliveries.size(), sent.size());
        QVERIFY(recorder.Bytes() == sent);
        const int loopback = static_cast<int>(if_nametoindex("lo"));
        QVERIFY(loopback != 0);
        for (std::size_t index = 0; index < sent.size(); ++index) {
            const corvane::net::Link& arrival = recorder.deliveries[index].sender.arrival;
            QCOMPARE(arrival.interfaceIndex, loopback);
            QCOMPARE(arrival.localAddress, corvane::net::Ipv4::FromNetwork(inet_addr(sentTo[index].c_str())));
            QCOMPARE(recorder.deliveries[index].sender.ip, std::string("127.0.0.1"));
        }
    }

    void handlerMayDestroyTheEndpoint() {
        Recorder recorder;
        auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        // The endpoint is destroyed while its own delivery is still on the call stack, so that
        // code must not touch the endpoint once the handler returns. The pointer is captured by
        // reference and is therefore not const here.
        recorder.whileHandling = [&](const std::string&) { endpoint.reset(); };
        const LoopbackPeer peer;
        peer.SendTo("127.0.0.1", Port, "closing");
        peer.SendTo("127.0.0.1", Port, "never seen");

        QTRY_VERIFY(endpoint == nullptr);
        TurnEventLoop();
        QVERIFY(recorder.Bytes() == std::vector<std::string>{"closing"});
    }

    void handlerFailureEndsOnlyThatDatagram() {
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        recorder.whileHandling = [](const std::string& bytes) {
            if (bytes == "std") {
                throw std::runtime_error("handler failed");
            }
            if (bytes == "other") {
                // An int is not a std::exception, so the endpoint has to catch everything; an
                // exception must not travel on into Qt's event loop.
                throw 42;
            }
        };
        const LoopbackPeer peer;
        for (const char* bytes : {"std", "other", "still delivered"}) {
            peer.SendTo("127.0.0.1", Port, bytes);
        }
        // Three, because the failing deliveries were recorded before they threw.
        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{3});
        QCOMPARE(recorder.deliveries.back().bytes, std::string("still delivered"));
    }

    // The datagram's copy for the handler fails for want of memory: that datagram is lost, and the
    // endpoint goes on listening, whether it was delivering on its own or handing over at deactivation.
    void aDatagramThatCannotBeCopiedIsDroppedAlone() {
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        const LoopbackPeer peer;
        const std::string uncopied = Pattern(5003, 'u');  // its copy takes 5004 bytes
        // Armed after the pattern is built, whose own allocation would otherwise use up the
        // failure. SendTo takes the string by reference and makes no copy.
        failingAllocationSize = uncopied.size() + 1;
        peer.SendTo("127.0.0.1", Port, uncopied);
        peer.SendTo("127.0.0.1", Port, "after it");
        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{1});
        QCOMPARE(recorder.deliveries[0].bytes, std::string("after it"));
        // Back at 0, which proves that the failure really struck and the datagram was not lost in
        // some other way.
        QCOMPARE(failingAllocationSize.load(), std::size_t{0});

        failingAllocationSize = uncopied.size() + 1;
        peer.SendTo("127.0.0.1", Port, uncopied);
        // The second round takes the other path: the copy now fails during the hand-over, and the
        // exception must not leave this call.
        endpoint->Deactivate();
        QCOMPARE(failingAllocationSize.load(), std::size_t{0});
        // The bindings were not dropped, so the endpoint opens the same address again.
        endpoint->Activate();
        peer.SendTo("127.0.0.1", Port, "after the hand-over");
        QTRY_COMPARE(recorder.deliveries.size(), std::size_t{2});
        QCOMPARE(recorder.deliveries[1].bytes, std::string("after the hand-over"));
    }

    // A whole /24 answering while the window does not run its event loop (the Refresh wait).
    void burstWhileBlockedIsNotLost() {
        Recorder recorder;
        const auto endpoint = ListeningOn({"127.0.0.1"}, recorder);
        const LoopbackPeer peer;
        std::vector<std::string> replies;
        for (int host = 1; host <= 254; ++host) {
            // The leading number makes each reply different, so the comparison below checks order
            // as well as count.
            replies.push_back(std::to_string(host) + Pattern(300, 'r'));
            // Nothing reads during this loop, so the socket's receive buffer has to hold all 254
            // replies: 76200 bytes of pattern and 654 digits, 76854 bytes before the kernel's own
            // overhead.
            peer.SendTo("127.0.0.1", Port, replies.back());
        }
        QTRY_COMPARE(recorder.deliveries.size(), replies.size());
        QVERIFY(recorder.Bytes() == replies);
    }

    void bindOfAPortInUseFails() {
        Recorder recorder;
        const auto holder = ListeningOn({}, recorder);
        UdpEndpoint endpoint;
        endpoint.AddBinding("127.0.0.2", 7000);
        endpoint.AddBinding("127.0.0.1", Port);
        try {
            endpoint.Activate();
            QFAIL("the bind succeeded although the port is held");
        } catch (const SocketError& error) {
            QCOMPARE(std::string(error.what()),
                     std::string("Could not bind socket. Address and port are already in use."));
        }
        QVERIFY(!endpoint.Active());
        // The binding that had been bound before the failure is free again.
        { const LoopbackPeer takesTheFirstBinding("127.0.0.2", 7000); }

        holder->Deactivate();
        // The bindings outlive the failed attempt, so the same endpoint can be activated once the
        // port is free.
        endpoint.Activate();
        QVERIFY(endpoint.Active());
    }

    // The endpoint never asks for address reuse, so even a holder that allows it keeps the port.
    void aHolderThatAllowsAddressReuseStillKeepsThePort_data() {
        QTest::addColumn<QString>("held");
        QTest::newRow("on all interfaces") << "0.0.0.0";
        QTest::newRow("on one address") << "127.0.0.1";
    }
    void aHolderThatAllowsAddressReuseStillKeepsThePort() {
        QFETCH(QString, held);
        const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(Port);
        inet_pton(AF_INET, held.toLatin1().constData(), &address.sin_addr);
        QVERIFY(setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0);
        QVERIFY(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);

        UdpEndpoint endpoint;
        try {
            endpoint.Activate();
            QFAIL("the endpoint shared a port that another program holds");
        } catch (const SocketError& error) {
            QCOMPARE(std::string(error.what()),
                     std::string("Could not bind socket. Address and port are already in use."));
        }
        ::close(holder);
        QVERIFY(!endpoint.Active());
    }

    void sendFailures_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("a network without a route")
            << "10.66.9.9" << 26 << "Socket Error # 101\r\nNetwork is unreachable.";
        QTest::newRow("a datagram larger than UDP carries")
            << "127.0.0.1" << 70000 << "Package Size Too Big.";
        QTest::newRow("a host name that is not found")
            << "no-such-device.invalid" << 25 << "Socket Error # 11001\r\nHost not found.";
        QTest::newRow("an empty host") << "" << 25 << "Socket Error # 11001\r\nHost not found.";
        QTest::newRow("five numbers are a host name, not an address")
            << "127.0.0.1.5" << 25 << "Socket Error # 11001\r\nHost not found.";
    }
    void sendFailures() {
        QFETCH(QString, host);
        QFETCH(int, size);
        QFETCH(QString, error);
        Recorder recorder;
        const auto endpoint = ListeningOn({}, recorder);
        try {
            endpoint->Send(std::string(static_cast<std::size_t>(size), 'x'), host.toStdString(), Port);
            QFAIL("the send succeeded");
        } catch (const SocketError& failure) {
            QCOMPARE(QString::fromStdString(failure.what()), error);
        }
        // A failed send must not cost the listener its socket.
        QVERIFY(endpoint->Active());
    }

    void sendDestinations_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("reaches");
        QTest::newRow("localhost") << "localhost"
                                   << "127.0.0.1";
        QTest::newRow("LocalHost in mixed case") << "LocalHost"
                                                 << "127.0.0.1";
        QTest::newRow("LOCALHOST") << "LOCALHOST"
                                   << "127.0.0.1";
        QTest::newRow("a dotted quad as it is") << "127.0.0.2"
                                                << "127.0.0.2";
        QTest::newRow("leading zeros are decimal, not octal") << "127.000.000.010"
                                                              << "127.0.0.10";
    }
    void sendDestinations() {
        QFETCH(QString, host);
        QFETCH(QString, reaches);
        Recorder recorder;
        const auto endpoint = ListeningOn({}, recorder);
        // Bound to the expected address alone, so a datagram sent to another loopback address
        // would not arrive here and Receive would time out.
        const LoopbackPeer receiver(reaches.toStdString(), 7001);
        endpoint->Send("request", host.toStdString(), 7001);

        const auto received = receiver.Receive();
        QVERIFY(received.has_value());
        QCOMPARE(received->bytes, std::string("request"));
        // Requests leave from the listening socket, so a device that answers the sender's port
        // reaches the listener.
        QCOMPARE(received->fromPort, Port);
    }

    // A late answer to an earlier GET waits in the socket when a new detail query starts. The rebinding
    // hands it over, and by then the detail token is already the new one, so it is refused.
    void aLateAnswerHandedOverDuringTheNextDetailQueryIsRefused() {
        UdpEndpoint endpoint;
        corvane::model::TraceLog memo;
        int issued = 0;
        corvane::net::SendingSequences sequences(
            endpoint, memo, {}, [&] { return "2011032209590500" + std::to_string(++issued); });
        std::string detailToken;
        std::vector<corvane::protocol::DatagramVerdict> verdicts;
        endpoint.SetReadHandler([&](const std::string& bytes, const Binding& binding,
                                    const corvane::net::Sender&) {
            verdicts.push_back(
                corvane::protocol::CheckDatagram(bytes, binding.ip, binding.port, "", detailToken).verdict);
        });
        const LoopbackPeer device("127.0.0.1", 7004);
        sequences.SendDetailQuery(detailToken, "127.0.0.1", 7004);
        QVERIFY(device.Receive().has_value());
        const std::string earlier = detailToken;
        device.SendTo("127.0.0.1", Port,
                      "\x06" + earlier +
                          "\x01LAN\x02IP\x1D"
                          "10.66.1.2\x03\x04");

        sequences.SendDetailQuery(detailToken, "127.0.0.1", 7004);

        QVERIFY(detailToken != earlier);
        QCOMPARE(verdicts.size(), std::size_t{1});  // handed over inside the rebinding, no event loop ran
        QVERIFY(verdicts[0] == corvane::protocol::DatagramVerdict::NoMatch);
        QVERIFY(device.Receive().has_value());
    }

    // Datagrams to an own subnet's addresses that nobody holds wait in the kernel until ARP gives up, charged
    // to the socket's send buffer: once it is full, a send fails at once as KernelBusy, never waits.
    void aFullSendBufferRefusesASendAtOnce() {
        if (std::system(
                "ip link add cvfull0 type veth peer name cvfull1 && ip addr add 10.77.0.1/24 dev cvfull0 "
                "&& ip link set cvfull0 up && ip link set cvfull1 up") != 0) {
            QSKIP("no veth pair could be made in the private network");
        }
        UdpEndpoint endpoint;
        endpoint.Activate();
        QVERIFY(endpoint.SendBufferBytes() > 0);
        std::size_t sent = 0;
        bool refused = false;
        while (!refused && sent < 20000) {
            try {
                endpoint.Send("SCAN", "10.77.0." + std::to_string(2 + sent % 253), 6666);
                ++sent;
            } catch (const SocketError& error) {
                QVERIFY2(error.KernelBusy(), error.what());
                refused = true;
            }
        }
        QVERIFY(refused);
        QVERIFY2(sent > 200, qPrintable(QString::number(sent)));  // the buffer held a /24 and more
        QVERIFY(std::system("ip link del cvfull0") == 0);
    }

    void detailQueryToLocalhostReaches127001() {
        UdpEndpoint endpoint;
        corvane::model::TraceLog memo;
        corvane::net::SendingSequences sequences(endpoint, memo, {},
                                                 [] { return std::string("20110322095905042"); });
        const LoopbackPeer receiver("127.0.0.1", 7002);
        std::string detailToken;
        sequences.SendDetailQuery(detailToken, "LocalHost", 7002);

        const auto received = receiver.Receive();
        QVERIFY(received.has_value());
        // One byte 05, the 17 token digits, 01, the letters GET, then 02 03 04: 25 bytes in all.
        QCOMPARE(received->bytes,
                 corvane::testing::HexBytes("05 32 30 31 31 30 33 32 32 30 39 35 39 30 35 30 34 32 "
                                            "01 47 45 54 02 03 04"));
        QCOMPARE(received->fromPort, Port);
        QCOMPARE(detailToken, std::string("20110322095905042"));
    }
};

int main(int argc, char** argv) {
    std::string why;
    // Has to come before the application object, since a process with more than one thread cannot
    // enter a new user namespace, and a new network namespace holds only for the calling thread
    // and those it starts later.
    if (!corvane::testing::EnterPrivateNetwork(why)) {
        std::fprintf(stderr, "skipped: %s\n", why.c_str());
        // A status of its own, so a machine that does not allow namespaces reports a skipped run
        // and not a failed one.
        return 77;
    }
    QCoreApplication application(argc, argv);
    UdpEndpointTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UdpEndpointTest.moc"
