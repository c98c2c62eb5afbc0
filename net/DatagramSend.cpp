#include "net/DatagramSend.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "net/ErrorQueue.h"

namespace corvane::net {
namespace {

// An error that an ICMP message left pending fails one send in its stead, the datagram unsent. The failed
// try took the pending error, and the error queue keeps its report: the datagram is sent again as long as
// errors keep arriving to explain the failures (a flood from a router can bring one between every two
// tries), and given up after two failures in a row with none arrived, as a failure of the send's own
// gives (a route of this host that refuses the destination), or after this many tries. One failure with
// none arrived is not enough: an error may be left pending after its report was read, or without a
// report when the queue was full.
constexpr int MostTriesPastEarlierErrors = 1024;

std::string Describe(int number) {
    const char* text = strerrordesc_np(number);
    return (text != nullptr ? std::string(text) : "Unknown error " + std::to_string(number)) + ".";
}

// Sends one datagram, with control data when it carries any; failures raise the endpoint's errors.
void SendMessage(int fd, const std::string& bytes, Ipv4 address, std::uint16_t port, void* control,
                 std::size_t controlLength, const QueuedErrorReader& readQueued) {
    sockaddr_in to = MakeAddress(address, port);
    iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = controlLength;
    ssize_t sent = 0;
    // Never waits: a datagram the kernel cannot hold now fails with EAGAIN (SocketError::KernelBusy),
    // and the caller sends it again later. A blocking send to addresses awaiting ARP would hold the
    // thread for seconds once those datagrams fill the socket's send buffer.
    int unexplained = 0;
    for (int tries = 1;; ++tries) {
        sent = ::sendmsg(fd, &message, MSG_DONTWAIT);
        if (sent >= 0) {
            break;
        }
        const int failure = errno;
        if (failure == EINTR) {
            continue;
        }
        if (!readQueued || !LeftByAnEarlierDatagram(failure) || tries >= MostTriesPastEarlierErrors) {
            break;
        }
        unexplained = readQueued() == 0 ? unexplained + 1 : 0;
        if (unexplained == 2) {
            errno = failure;
            break;
        }
    }
    if (sent < 0) {
        if (errno == EMSGSIZE) {
            throw SocketError::PackageTooBig();
        }
        throw ErrnoError(errno);
    }
    if (static_cast<std::size_t>(sent) != bytes.size()) {
        throw SocketError::PartialSend();
    }
}

}  // namespace

SocketError ErrnoError(int number) {
    return SocketError::FromErrno(number, Describe(number));
}

sockaddr_in MakeAddress(Ipv4 address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = address.Network();
    result.sin_port = htons(port);
    return result;
}

void SendTo(int fd, const std::string& bytes, Ipv4 address, std::uint16_t port,
            const QueuedErrorReader& readQueued) {
    SendMessage(fd, bytes, address, port, nullptr, 0, readQueued);
}

void SendFromSource(int fd, const std::string& bytes, Ipv4 source, Ipv4 address, std::uint16_t port,
                    int ifindex, const QueuedErrorReader& readQueued) {
    union {
        cmsghdr header;
        std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> space;
    } control{};
    control.header.cmsg_level = IPPROTO_IP;
    control.header.cmsg_type = IP_PKTINFO;
    control.header.cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = ifindex;
    info.ipi_spec_dst.s_addr = source.Network();
    std::memcpy(CMSG_DATA(&control.header), &info, sizeof info);
    SendMessage(fd, bytes, address, port, &control, sizeof control.space, readQueued);
}

}  // namespace corvane::net
