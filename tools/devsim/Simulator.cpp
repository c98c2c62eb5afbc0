#include "Simulator.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <queue>
#include <vector>

#include "Replies.h"
#include "Requests.h"
#include "net/Descriptor.h"

namespace devsim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t WakePort = 9;

// Written by the signal handler and read by the loop in RunSimulator, hence a type that a signal
// handler may write.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: poll must return so the loop sees the request.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

struct Outgoing {
    Clock::time_point due;
    std::uint64_t order;  // keeps replies that fall due together in the order they were made
    in_addr from;
    sockaddr_in to;
    std::string bytes;

    // std::greater in the queue calls this, which puts the smallest entry on top: the earliest
    // due, and among equal times the lowest order.
    bool operator>(const Outgoing& other) const {
        return due != other.due ? due > other.due : order > other.order;
    }
};

struct Received {
    std::string bytes;
    sockaddr_in sender;
    in_addr destination;     // the address the datagram was sent to, a broadcast address included
    int interfaceIndex = 0;  // the interface it came in by
};

std::string Text(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

bool Receive(int fd, Received& received) {
    std::vector<char> buffer(65536);
    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &received.sender;
    message.msg_namelen = sizeof received.sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t length = recvmsg(fd, &message, MSG_DONTWAIT);
    if (length < 0) {
        return false;
    }
    received.bytes.assign(buffer.data(), static_cast<std::size_t>(length));
    received.destination = {};
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(header), sizeof info);
            received.destination = info.ipi_addr;
            received.interfaceIndex = info.ipi_ifindex;
        }
    }
    return true;
}

// Sends from the device's own address, so the reply comes from where the device lives.
void Send(int fd, const Outgoing& reply) {
    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec part{const_cast<char*>(reply.bytes.data()), reply.bytes.size()};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&reply.to);
    message.msg_namelen = sizeof reply.to;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    // The interface index stays 0, which leaves the choice of interface to routing; only the
    // source address is set.
    in_pktinfo info{};
    info.ipi_spec_dst = reply.from;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    // A failure is reported and the loop goes on; SendDue drops the reply either way, so it is not
    // tried again.
    if (sendmsg(fd, &message, 0) < 0) {
        std::cerr << "devsim: cannot send from " << Text(reply.from) << " to " << Text(reply.to.sin_addr)
                  << ": " << std::strerror(errno) << " (is the device's address on an interface here?)\n";
    }
}

// The MAC of a magic packet (six 0xFF bytes, then one MAC sixteen times; a password may follow), written
// as "00:11:22:aa:bb:cc"; empty for any other datagram.
std::string MagicPacketMac(const std::string& bytes) {
    constexpr std::size_t MacLength = 6;
    constexpr std::size_t Copies = 16;
    if (bytes.size() < MacLength * (Copies + 1) ||
        bytes.compare(0, MacLength, std::string(MacLength, '\xFF')) != 0) {
        return {};
    }
    const std::string mac = bytes.substr(MacLength, MacLength);
    for (std::size_t copy = 1; copy < Copies; ++copy) {
        if (bytes.compare(MacLength * (copy + 1), MacLength, mac) != 0) {
            return {};
        }
    }
    std::string text;
    char pair[4] = {};
    for (const char byte : mac) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
        text += (text.empty() ? "" : ":") + std::string(pair);
    }
    return text;
}

bool SameMac(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A well-mixed 64-bit hash (splitmix64's finaliser): the same inputs give the same losses in every run.
std::uint64_t Mix(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

// The interface that holds each local address, as the interface table says now: devices come and go on
// links while devsim runs.
std::map<std::string, int> InterfacesOfAddresses() {
    std::map<std::string, int> interfaces;
    ifaddrs* table = nullptr;
    if (getifaddrs(&table) != 0) {
        return interfaces;
    }
    for (const ifaddrs* entry = table; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            sockaddr_in address{};
            std::memcpy(&address, entry->ifa_addr, sizeof address);
            interfaces[Text(address.sin_addr)] = static_cast<int>(if_nametoindex(entry->ifa_name));
        }
    }
    freeifaddrs(table);
    return interfaces;
}

class Simulator {
  public:
    Simulator(const Fixture& fixture, const Options& options, int fd, std::ostream& log)
        : fixture_(fixture),
          options_(options),
          fd_(fd),
          log_(log),
          scansSeen_(fixture.devices.size(), 0),
          awakeFrom_(fixture.devices.size()) {
        for (std::size_t index = 0; index < fixture.devices.size(); ++index) {
            if (!fixture.devices[index].asleep) {
                awakeFrom_[index] = Clock::time_point::min();
            }
        }
    }

    // A datagram on the wake-up port: a magic packet wakes the sleeping devices of its MAC.
    void HandleWakeUp(const Received& received) {
        const std::string mac = MagicPacketMac(received.bytes);
        log_ << "from " << Text(received.sender.sin_addr) << ":" << ntohs(received.sender.sin_port) << " to "
             << Text(received.destination) << " WAKE " << (mac.empty() ? "-" : mac) << std::endl;
        for (std::size_t index = 0; index < fixture_.devices.size(); ++index) {
            const Device& device = fixture_.devices[index];
            if (!mac.empty() && device.asleep && !device.neverWakes && !awakeFrom_[index] &&
                SameMac(device.lan.mac, mac)) {
                awakeFrom_[index] = Clock::now() + std::chrono::milliseconds(device.wakeMs);
            }
        }
    }

    void Handle(const Received& received) {
        const Request request = ParseRequest(received.bytes);
        log_ << "from " << Text(received.sender.sin_addr) << ":" << ntohs(received.sender.sin_port) << " to "
             << Text(received.destination) << " " << KindName(request.kind) << " "
             << (request.token.empty() ? "-" : Escaped(request.token));
        // A sender without an address (0.0.0.0) cannot be answered.
        if (received.sender.sin_addr.s_addr == htonl(INADDR_ANY)) {
            log_ << std::endl;
            return;
        }
        if (request.kind == RequestKind::Scan) {
            std::vector<std::size_t> lost;
            // A device hears a search only on its own link, as a real one does: where two links are
            // served here, the devices of the one link do not answer a broadcast heard on the other.
            const std::map<std::string, int> links = InterfacesOfAddresses();
            for (std::size_t index = 0; index < fixture_.devices.size(); ++index) {
                if (!Awake(index) ||
                    (options_.routed && fixture_.devices[index].address != Text(received.destination))) {
                    continue;
                }
                const auto link = links.find(fixture_.devices[index].address);
                if (!options_.routed && link != links.end() && received.interfaceIndex != 0 &&
                    link->second != received.interfaceIndex) {
                    continue;
                }
                if (Loses(index)) {
                    lost.push_back(index + 1);
                } else {
                    Answer(fixture_.devices[index], true, request.token, received.sender);
                }
            }
            // "lost by 2 (devices 4 17)": how many devices missed it, and their places in the fixture.
            if (!lost.empty()) {
                log_ << " lost by " << lost.size() << " (devices";
                for (const std::size_t place : lost) {
                    log_ << " " << place;
                }
                log_ << ")";
            }
            log_ << std::endl;
        } else if (request.kind == RequestKind::Get) {
            log_ << std::endl;
            for (std::size_t index = 0; index < fixture_.devices.size(); ++index) {
                if (Awake(index) && fixture_.devices[index].address == Text(received.destination)) {
                    Answer(fixture_.devices[index], false, request.token, received.sender);
                }
            }
        } else {
            log_ << std::endl;
        }
    }

    // Sends what is due; returns the poll timeout until the next reply, or -1 when none waits.
    int SendDue() {
        while (!pending_.empty() && pending_.top().due <= Clock::now()) {
            Send(fd_, pending_.top());
            pending_.pop();
        }
        if (pending_.empty()) {
            return -1;
        }
        // Rounded up: 0.4 ms cut to 0 would make poll return at once, over and over, until the
        // reply is due.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(pending_.top().due - Clock::now());
        // The reply may fall due after the loop above looked at the clock; a negative timeout
        // would make poll wait without end.
        return static_cast<int>(std::max<std::int64_t>(0, wait.count()));
    }

  private:
    bool Awake(std::size_t device) const { return awakeFrom_[device] && *awakeFrom_[device] <= Clock::now(); }

    // Whether the device misses the SCAN it receives now: decided by its place in the fixture and how
    // many SCANs it has received, so the same requests meet the same losses in every run.
    bool Loses(std::size_t device) {
        const std::uint64_t seen = scansSeen_[device]++;
        if (options_.scanLossPercent == 0) {
            return false;
        }
        const std::uint64_t draw = Mix(options_.lossSeed ^ Mix((device << 32) ^ seen));
        return draw % 100 < options_.scanLossPercent;
    }

    void Answer(const Device& device, bool scan, const std::string& token, const sockaddr_in& to) {
        in_addr from{};
        inet_pton(AF_INET, device.address.c_str(), &from);
        const auto due = Clock::now() + std::chrono::milliseconds(device.delayMs);
        for (std::string& bytes : RepliesTo(device, scan, token)) {
            pending_.push({due, order_++, from, to, std::move(bytes)});
        }
    }

    const Fixture& fixture_;
    const Options& options_;
    int fd_;
    std::ostream& log_;
    std::uint64_t order_ = 0;
    std::priority_queue<Outgoing, std::vector<Outgoing>, std::greater<>> pending_;
    std::vector<std::uint64_t> scansSeen_;                     // per device
    std::vector<std::optional<Clock::time_point>> awakeFrom_;  // none: asleep, no magic packet yet
};

corvane::net::Descriptor OpenSocket(const Options& options, std::uint16_t port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, options.bindAddress.c_str(), &local.sin_addr) != 1) {
        std::cerr << "devsim: --bind " << options.bindAddress << " is not a dotted IPv4 address\n";
        return {};
    }
    corvane::net::Descriptor socketFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    if (!socketFd.Valid() || setsockopt(socketFd.Get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        bind(socketFd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::cerr << "devsim: cannot listen on " << options.bindAddress << ":" << port << ": "
                  << std::strerror(errno) << "\n";
        return {};
    }
    return socketFd;
}

}  // namespace

int RunSimulator(const Fixture& fixture, const Options& options, std::ostream& log) {
    InstallStopHandlers();
    const corvane::net::Descriptor listening = OpenSocket(options, options.port);
    if (!listening.Valid()) {
        return 1;
    }
    const int fd = listening.Get();
    // The wake-up port is listened on only when a device sleeps.
    const bool sleeper = std::any_of(fixture.devices.begin(), fixture.devices.end(),
                                     [](const Device& device) { return device.asleep; });
    const corvane::net::Descriptor wakeListening =
        sleeper ? OpenSocket(options, WakePort) : corvane::net::Descriptor();
    if (sleeper && !wakeListening.Valid()) {
        return 1;
    }
    const int wakeFd = wakeListening.Get();
    std::cout << "ready" << std::endl;
    Simulator simulator(fixture, options, fd, log);
    int timeout = -1;
    while (stopRequested == 0) {
        pollfd watch[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = poll(watch, sleeper ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) {
            std::cerr << "devsim: poll: " << std::strerror(errno) << "\n";
            break;
        }
        Received received{};
        while (ready > 0 && sleeper && Receive(wakeFd, received)) {
            simulator.HandleWakeUp(received);
        }
        while (ready > 0 && Receive(fd, received)) {
            simulator.Handle(received);
        }
        // A device that wakes answers the next request: nothing is due at its waking itself.
        timeout = simulator.SendDue();
    }
    return 0;
}

}  // namespace devsim
