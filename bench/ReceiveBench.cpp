// Datagrams per second handed to an empty read handler by UdpEndpoint, beside a bare recvfrom loop on
// the same socket setup. Loopback only: run.sh runs this inside a private network namespace.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "net/DatagramSend.h"
#include "net/UdpEndpoint.h"

namespace {

constexpr std::uint16_t Port = 6666;
// One burst: a /24 answering a scan at once.
constexpr int Burst = 254;
const std::string Reply(64, 'r');

sockaddr_in Loopback(std::uint16_t port) {
    return corvane::net::MakeAddress(corvane::net::Ipv4::Loopback(), port);
}

class Sender {
  public:
    Sender() : fd_(socket(AF_INET, SOCK_DGRAM, 0)), to_(Loopback(Port)) {}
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

template <typename Receive>
void TimeBursts(benchmark::State& state, Receive receive) {
    const Sender sender;
    for (auto _ : state) {
        sender.SendBurst();
        const auto start = std::chrono::steady_clock::now();
        receive();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * Burst);
}

void BareRecvfromLoop(benchmark::State& state) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    const sockaddr_in local = Loopback(Port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        state.SkipWithError("cannot bind port 6666");
        close(fd);
        return;
    }
    char buffer[8192];
    TimeBursts(state, [&] {
        for (int received = 0; received < Burst;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            if (recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) >= 0) {
                ++received;
            }
        }
    });
    close(fd);
}

void UdpEndpointToEmptyHandler(benchmark::State& state) {
    corvane::net::UdpEndpoint endpoint;
    endpoint.AddBinding("127.0.0.1", Port);
    int delivered = 0;
    endpoint.SetReadHandler(
        [&](const std::string&, const corvane::net::Binding&, const corvane::net::Sender&) { ++delivered; });
    endpoint.Activate();
    TimeBursts(state, [&] {
        delivered = 0;
        while (delivered < Burst) {
            QCoreApplication::processEvents();
        }
    });
}

BENCHMARK(BareRecvfromLoop)->UseManualTime();
BENCHMARK(UdpEndpointToEmptyHandler)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
