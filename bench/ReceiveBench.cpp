// Datagrams per second handed to an empty read handler by UdpEndpoint, beside a bare recvfrom loop on
// the same socket setup: apart, and in turns burst by burst. Loopback only: run.sh runs this inside a private
// network namespace.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "net/DatagramSend.h"
#include "net/UdpEndpoint.h"

namespace {

// Sender aims at this port and both benchmarks bind it, one after the other, so each must release
// it before the next run starts.
constexpr std::uint16_t Port = 6666;
// One burst: a /24 answering a scan at once.
constexpr int Burst = 254;
const std::string Reply(64, 'r');

sockaddr_in Loopback(std::uint16_t port) {
    return corvane::net::MakeAddress(corvane::net::Ipv4::Loopback(), port);
}

class Sender {
  public:
    explicit Sender(std::uint16_t port = Port) : fd_(socket(AF_INET, SOCK_DGRAM, 0)), to_(Loopback(port)) {}
    ~Sender() { close(fd_); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    void SendBurst() const {
        for (int index = 0; index < Burst; ++index) {
            if (sendto(fd_, Reply.data(), Reply.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
                       sizeof to_) < 0) {
                throw std::runtime_error("send failed");
            }
        }
    }

  private:
    int fd_;
    sockaddr_in to_;
};

double SecondsOf(const std::function<void()>& what) {
    const auto start = std::chrono::steady_clock::now();
    what();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Receive>
void TimeBursts(benchmark::State& state, Receive receive) {
    const Sender sender;
    for (auto _ : state) {
        sender.SendBurst();
        state.SetIterationTime(SecondsOf(receive));
    }
    state.SetItemsProcessed(state.iterations() * Burst);
}

// The bare loop's socket: the endpoint's receive buffer, bound to loopback; -1 when the port is taken.
int OpenBareSocket(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    const sockaddr_in local = Loopback(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void ReadBareBurst(int fd) {
    char buffer[8192];
    for (int received = 0; received < Burst;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) >= 0) {
            ++received;
        }
    }
}

// The endpoint as a search leaves it: no binding added, so the one listening binding on all interfaces
// at port 6666, which asks every datagram for its link. The handler counts what it is handed.
class ListeningEndpoint {
  public:
    ListeningEndpoint() {
        endpoint_.SetReadHandler([this](const std::string&, const corvane::net::Binding&,
                                        const corvane::net::Sender&) { ++delivered_; });
        endpoint_.Activate();
    }
    void TakeBurst() {
        delivered_ = 0;
        while (delivered_ < Burst) {
            QCoreApplication::processEvents();
        }
    }

  private:
    corvane::net::UdpEndpoint endpoint_{Port};
    int delivered_ = 0;
};

void BareRecvfromLoop(benchmark::State& state) {
    const int fd = OpenBareSocket(Port);
    if (fd < 0) {
        state.SkipWithError("cannot bind port 6666");
        return;
    }
    TimeBursts(state, [fd] { ReadBareBurst(fd); });
    close(fd);
}

void UdpEndpointToEmptyHandler(benchmark::State& state) {
    ListeningEndpoint endpoint;
    TimeBursts(state, [&] { endpoint.TakeBurst(); });
}

// The two above in turns, burst by burst, in one run: other work's load then falls on both alike, where
// the two apart are timed seconds from each other. Its time is the endpoint's; `ratio` is the bare loop's
// time over the endpoint's, `bare` the bare loop's datagrams per second.
void UdpEndpointBesideBareLoop(benchmark::State& state) {
    const int fd = OpenBareSocket(Port + 1);
    if (fd < 0) {
        state.SkipWithError("cannot bind port 6667");
        return;
    }
    ListeningEndpoint endpoint;
    const Sender toBare(Port + 1);
    const Sender toEndpoint(Port);
    double bareSeconds = 0;
    double endpointSeconds = 0;
    for (auto _ : state) {
        toBare.SendBurst();
        bareSeconds += SecondsOf([fd] { ReadBareBurst(fd); });
        toEndpoint.SendBurst();
        const double seconds = SecondsOf([&] { endpoint.TakeBurst(); });
        endpointSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    close(fd);
    const auto datagrams = static_cast<double>(state.iterations() * Burst);
    state.SetItemsProcessed(state.iterations() * Burst);
    state.counters["bare"] = benchmark::Counter(datagrams / bareSeconds);
    state.counters["ratio"] = benchmark::Counter(bareSeconds / endpointSeconds);
}

BENCHMARK(BareRecvfromLoop)->UseManualTime();
BENCHMARK(UdpEndpointToEmptyHandler)->UseManualTime();
BENCHMARK(UdpEndpointBesideBareLoop)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt's event dispatch needs the application object before UdpEndpointToEmptyHandler calls
    // processEvents.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
