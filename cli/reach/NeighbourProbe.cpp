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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "net/Descriptor.h"

namespace corvane::cli::reach {
namespace {

struct Link {
    int index = 0;
    unsigned char mac[ETH_ALEN] = {};
};

// The interface's index and MAC, through any socket; false when it has none.
bool Find(int fd, const std::string& name, Link& link) {
    link.index = static_cast<int>(if_nametoindex(name.c_str()));
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (link.index == 0 || ioctl(fd, SIOCGIFHWADDR, &request) != 0) {
        return false;
    }
    std::memcpy(link.mac, request.ifr_hwaddr.sa_data, ETH_ALEN);
    return true;
}

sockaddr_ll Broadcast(int index) {
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = index;
    to.sll_halen = ETH_ALEN;
    std::memset(to.sll_addr, 0xff, ETH_ALEN);
    return to;
}

void Ask(int fd, const Link& link, net::Ipv4 local, net::Ipv4 address) {
    ether_arp arp{};
    arp.arp_hrd = htons(ARPHRD_ETHER);
    arp.arp_pro = htons(ETH_P_IP);
    arp.arp_hln = ETH_ALEN;
    arp.arp_pln = 4;
    arp.arp_op = htons(ARPOP_REQUEST);
    std::memcpy(arp.arp_sha, link.mac, ETH_ALEN);
    const std::uint32_t from = local.Network(), to = address.Network();
    std::memcpy(arp.arp_spa, &from, 4);
    std::memcpy(arp.arp_tpa, &to, 4);
    const sockaddr_ll broadcast = Broadcast(link.index);
    // A request that cannot go out is a question without an answer.
    sendto(fd, &arp, sizeof arp, 0, reinterpret_cast<const sockaddr*>(&broadcast), sizeof broadcast);
}

}  // namespace

std::optional<std::vector<bool>> ProbeNeighbours(const std::vector<NeighbourQuestion>& questions,
                                                 std::chrono::milliseconds wait, std::string& why) {
    std::vector<bool> answered(questions.size(), false);
    if (questions.empty()) {
        return answered;
    }
    // One socket for every interface: each packet socket's bind and close waits for the kernel's
    // readers to move on, tens of milliseconds each.
    const net::Descriptor probe(
        socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    if (!probe.Valid()) {
        why = std::string("cannot send a neighbour probe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const int fd = probe.Get();
    std::map<std::string, Link> links;
    for (const NeighbourQuestion& question : questions) {
        auto [link, added] = links.try_emplace(question.interface);
        if (added && !Find(fd, question.interface, link->second)) {
            link->second.index = 0;
        }
        if (link->second.index != 0) {
            Ask(fd, link->second, question.local, question.address);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!std::all_of(answered.begin(), answered.end(), [](bool each) { return each; })) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        ether_arp reply{};
        sockaddr_ll from{};
        socklen_t length = sizeof from;
        while (recvfrom(fd, &reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &length) >=
               static_cast<ssize_t>(sizeof reply)) {
            std::uint32_t sender = 0;
            std::memcpy(&sender, reply.arp_spa, 4);
            for (std::size_t q = 0; q < questions.size(); ++q) {
                const Link& link = links[questions[q].interface];
                if (ntohs(reply.arp_op) == ARPOP_REPLY && from.sll_ifindex == link.index &&
                    net::Ipv4::FromNetwork(sender) == questions[q].address) {
                    answered[q] = true;
                }
            }
            length = sizeof from;
        }
    }
    return answered;
}

}  // namespace corvane::cli::reach
