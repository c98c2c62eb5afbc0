#include "net/ReceiveBatch.h"

namespace corvane::net {

Link ReceiveBatch::ArrivalAfterOthers(const msghdr& message) {
    for (const cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr;
         item = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(item))) {
        if (IsPacketInfo(*item)) {
            return PacketInfoLink(*item);
        }
    }
    return {};
}

ReceiveBatch::ReceiveBatch()
    : buffers_(std::make_unique_for_overwrite<char[]>(Capacity * protocol::MaxDatagramSize)) {
    for (std::size_t index = 0; index < Capacity; ++index) {
        pieces_[index] = {buffers_.get() + index * protocol::MaxDatagramSize, protocol::MaxDatagramSize};
        msghdr& message = headers_[index].msg_hdr;
        message.msg_name = &senders_[index];
        message.msg_iov = &pieces_[index];
        message.msg_iovlen = 1;
        message.msg_control = controls_[index].data();
        Reset(message);
    }
}

int ReceiveBatch::Refill(int fd) {
    if (!Empty()) {
        return static_cast<int>(count_ - next_);
    }
    // The kernel writes the lengths back into the headers it filled, and only those; each call starts
    // from the full room.
    for (std::size_t index = 0; index < count_; ++index) {
        Reset(headers_[index].msg_hdr);
    }
    next_ = 0;
    count_ = 0;
    // MSG_TRUNC makes each length the datagram's own, so a longer one is dropped whole rather than
    // handed over cut short.
    const int read = ::recvmmsg(fd, headers_.data(), Capacity, MSG_DONTWAIT | MSG_TRUNC, nullptr);
    if (read > 0) {
        count_ = static_cast<std::size_t>(read);
    }
    return read;
}

}  // namespace corvane::net
