#include "net/ReceiveBatch.h"

#include <cstring>

#include "protocol/ControlBytes.h"

namespace corvane::net {
namespace {

// The socket asks for IP_PKTINFO alone, so its message stands first; the walk is for anything else.
Link ArrivalOf(msghdr& message) {
    Link arrival;
    for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item)) {
        if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_PKTINFO &&
            item->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(item), sizeof info);
            arrival.interfaceIndex = info.ipi_ifindex;
            // The address a reply to it leaves from: the one it was sent to, or for a broadcast the
            // interface's own.
            arrival.localAddress = Ipv4::FromNetwork(info.ipi_spec_dst.s_addr);
            break;
        }
    }
    return arrival;
}

}  // namespace

bool ReceiveBatch::Datagram::Oversized() const {
    return length > protocol::MaxDatagramSize;
}

ReceiveBatch::ReceiveBatch() : buffers_(Capacity * protocol::MaxDatagramSize) {
    for (std::size_t index = 0; index < Capacity; ++index) {
        pieces_[index] = {buffers_.data() + index * protocol::MaxDatagramSize, protocol::MaxDatagramSize};
        msghdr& message = headers_[index].msg_hdr;
        message.msg_name = &senders_[index];
        message.msg_iov = &pieces_[index];
        message.msg_iovlen = 1;
        message.msg_control = controls_[index].data();
    }
}

int ReceiveBatch::Refill(int fd) {
    if (!Empty()) {
        return static_cast<int>(count_ - next_);
    }
    next_ = 0;
    count_ = 0;
    // The kernel writes the lengths back; each call starts from the full room.
    for (mmsghdr& header : headers_) {
        header.msg_hdr.msg_namelen = sizeof(sockaddr_in);
        header.msg_hdr.msg_controllen = sizeof(Control);
        header.msg_hdr.msg_flags = 0;
    }
    // MSG_TRUNC makes each length the datagram's own, so a longer one is dropped whole rather than
    // handed over cut short.
    const int read = ::recvmmsg(fd, headers_.data(), Capacity, MSG_DONTWAIT | MSG_TRUNC, nullptr);
    if (read > 0) {
        count_ = static_cast<std::size_t>(read);
    }
    return read;
}

ReceiveBatch::Datagram ReceiveBatch::Take() {
    const std::size_t index = next_++;
    mmsghdr& header = headers_[index];
    Datagram datagram;
    datagram.length = header.msg_len;
    if (!datagram.Oversized()) {
        datagram.bytes = {static_cast<const char*>(pieces_[index].iov_base), datagram.length};
    }
    datagram.from = senders_[index];
    datagram.arrival = ArrivalOf(header.msg_hdr);
    return datagram;
}

}  // namespace corvane::net
