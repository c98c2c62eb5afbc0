#include "cli/reach/NeighbourProbe.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/if_ether.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace corvane::cli::reach {
namespace {

struct Link {
    int fd = -1;
    int index = 0;
    unsigned char mac[ETH_ALEN] = {};
};

// Opens an ARP socket on the interface; false when it cannot.
bool Open(const std::string& name, Link& link) {
    link.index = static_cast<int>(if_nametoindex(name.c_str()));
    link.fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ARP));
    if (link.index == 0 || link.fd < 0) {
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_ARP);
    local.sll_ifindex = link.index;
    if (ioctl(link.fd, SIOCGIFHWADDR, &request) != 0 ||
        bind(link.fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return false;
    }
    std::memcpy(link.mac, request.ifr_hwaddr.sa_data, ETH_ALEN);
    return true;
}

bool Ask(const Link& link, std::uint32_t local, std::uint32_t address) {
    ether_arp arp{};
    arp.arp_hrd = htons(ARPHRD_ETHER);
    arp.arp_pro = htons(ETH_P_IP);
    arp.arp_hln = ETH_ALEN;
    arp.arp_pln = 4;
    arp.arp_op = htons(ARPOP_REQUEST);
    std::memcpy(arp.arp_sha, link.mac, ETH_ALEN);
    const std::uint32_t from = htonl(local), to = htonl(address);
    std::memcpy(arp.arp_spa, &from, 4);
    std::memcpy(arp.arp_tpa, &to, 4);
    sockaddr_ll broadcast{};
    broadcast.sll_family = AF_PACKET;
    broadcast.sll_protocol = htons(ETH_P_ARP);
    broadcast.sll_ifindex = link.index;
    broadcast.sll_halen = ETH_ALEN;
    std::memset(broadcast.sll_addr, 0xff, ETH_ALEN);
    return sendto(link.fd, &arp, sizeof arp, 0, reinterpret_cast<const sockaddr*>(&broadcast),
                  sizeof broadcast) == static_cast<ssize_t>(sizeof arp);
}

}  // namespace

std::optional<std::vector<bool>> ProbeNeighbours(const std::vector<NeighbourQuestion>& questions,
                                                 std::chrono::milliseconds wait, std::string& why) {
    std::vector<bool> answered(questions.size(), false);
    if (questions.empty()) {
        return answered;
    }
    std::map<std::string, Link> links;
    const auto close = [&] {
        for (auto& [name, link] : links) {
            if (link.fd >= 0) {
                ::close(link.fd);
            }
        }
    };
    for (const NeighbourQuestion& question : questions) {
        if (links.count(question.interface) == 0 && !Open(question.interface, links[question.interface])) {
            why = std::string("cannot send a neighbour probe on ") + question.interface + ": " +
                  std::strerror(errno);
            close();
            return std::nullopt;
        }
        Ask(links[question.interface], question.local, question.address);
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<pollfd> waits;
    std::vector<std::string> names;
    for (const auto& [name, link] : links) {
        waits.push_back({link.fd, POLLIN, 0});
        names.push_back(name);
    }
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(waits.data(), waits.size(), static_cast<int>(left.count())) <= 0) {
            break;
        }
        for (std::size_t k = 0; k < waits.size(); ++k) {
            ether_arp reply{};
            while (recv(waits[k].fd, &reply, sizeof reply, MSG_DONTWAIT) >=
                   static_cast<ssize_t>(sizeof reply)) {
                std::uint32_t sender = 0;
                std::memcpy(&sender, reply.arp_spa, 4);
                for (std::size_t q = 0; q < questions.size(); ++q) {
                    if (ntohs(reply.arp_op) == ARPOP_REPLY && questions[q].interface == names[k] &&
                        ntohl(sender) == questions[q].address) {
                        answered[q] = true;
                    }
                }
            }
        }
        bool all = true;
        for (const bool each : answered) {
            all = all && each;
        }
        if (all) {
            break;
        }
    }
    close();
    return answered;
}

}  // namespace corvane::cli::reach
