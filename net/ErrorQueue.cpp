#include "net/ErrorQueue.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace corvane::net {
namespace {

// What one error brings: the extended error with the offender's address after it, behind the ICMP
// message's own IP_PKTINFO, which the socket asks for.
using Control = std::array<char, CMSG_SPACE(sizeof(in_pktinfo)) +
                                     CMSG_SPACE(sizeof(sock_extended_err) + sizeof(sockaddr_in))>;

DeliveryError ErrorOf(const msghdr& message, const sockaddr_in& destination, std::string_view quote) {
    DeliveryError error;
    error.destination = Ipv4::FromNetwork(destination.sin_addr.s_addr);
    error.port = ntohs(destination.sin_port);
    error.quote.assign(quote.substr(0, DeliveryError::QuoteKept));
    for (const cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr;
         item = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(item))) {
        if (item->cmsg_level != IPPROTO_IP || item->cmsg_type != IP_RECVERR ||
            item->cmsg_len < CMSG_LEN(sizeof(sock_extended_err))) {
            continue;
        }
        sock_extended_err extended{};
        std::memcpy(&extended, CMSG_DATA(item), sizeof extended);
        error.error = static_cast<int>(extended.ee_errno);
        error.icmp = extended.ee_origin == SO_EE_ORIGIN_ICMP;
        error.type = extended.ee_type;
        error.code = extended.ee_code;
        // The offender follows the extended error (SO_EE_OFFENDER), copied out rather than cast to.
        if (item->cmsg_len >= CMSG_LEN(sizeof extended + sizeof(sockaddr_in))) {
            sockaddr_in offender{};
            std::memcpy(&offender, CMSG_DATA(item) + sizeof extended, sizeof offender);
            if (offender.sin_family == AF_INET) {
                error.reporter = Ipv4::FromNetwork(offender.sin_addr.s_addr);
            }
        }
        break;
    }
    return error;
}

}  // namespace

bool KeepDeliveryErrors(int fd) {
    const int on = 1;
    return setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0;
}

bool LeftByAnEarlierDatagram(int number) {
    switch (number) {
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ECONNREFUSED:
        case EHOSTDOWN:
        case ENONET:
        case ENOPROTOOPT:
        case EOPNOTSUPP:
        case EMSGSIZE:
        case EPROTO:
            return true;
        default:
            return false;
    }
}

std::size_t ReadErrorQueue(int fd, std::size_t most, const DeliveryErrorWatcher& told) {
    std::array<char, DeliveryError::QuoteKept> quote{};
    alignas(cmsghdr) Control control{};
    std::size_t read = 0;
    while (read < most) {
        sockaddr_in destination{};
        iovec piece{quote.data(), quote.size()};
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        const ssize_t length = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (length < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // EAGAIN: the queue is empty
        }
        ++read;
        if (told) {
            const std::size_t kept = std::min(static_cast<std::size_t>(length), quote.size());
            told(ErrorOf(message, destination, std::string_view(quote.data(), kept)));
        }
    }
    return read;
}

}  // namespace corvane::net
