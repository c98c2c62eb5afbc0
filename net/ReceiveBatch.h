#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "net/Endpoint.h"
#include "protocol/ControlBytes.h"

namespace corvane::net {

// Datagrams read from one socket by one recvmmsg and handed out one at a time. A burst of answers then
// costs one system call per batch instead of one per datagram. What is read and not yet handed out stays
// here, in order, until the next Take: a hold or a rebinding halfway through loses none of it.
class ReceiveBatch {
  public:
    // 64 rather than 32: a /24 answering at once takes four calls instead of eight, and the per-call
    // cost is what the kernel spends beyond a bare recvfrom loop (BENCHMARKS.md, "Read in batches").
    static constexpr std::size_t Capacity = 64;

    struct Datagram {
        std::string_view bytes;             // empty view for one longer than `length` allows
        std::size_t length = 0;             // the datagram's own length, also when it was too long to keep
        const sockaddr_in* from = nullptr;  // in the batch, as the rest
        Link arrival;
        bool Oversized() const { return length > protocol::MaxDatagramSize; }
    };

    ReceiveBatch();
    ReceiveBatch(const ReceiveBatch&) = delete;
    ReceiveBatch& operator=(const ReceiveBatch&) = delete;

    bool Empty() const { return next_ == count_; }
    // Reads up to Capacity datagrams without waiting, once everything read before is handed out. Returns
    // how many were read, 0 when none waits, or -1 with errno set.
    int Refill(int fd);
    // The next datagram read and not yet handed out; valid until the next Refill. Not while Empty().
    // Inline: it runs once per datagram of a burst.
    Datagram Take() {
        const std::size_t index = next_++;
        const mmsghdr& header = headers_[index];
        Datagram datagram;
        datagram.length = header.msg_len;
        if (!datagram.Oversized()) {
            datagram.bytes = {buffers_.get() + index * protocol::MaxDatagramSize, datagram.length};
        }
        datagram.from = &senders_[index];
        datagram.arrival = ArrivalOf(header.msg_hdr);
        return datagram;
    }

  private:
    // The socket asks for IP_PKTINFO alone, so its message stands first and is read in place; the walk
    // is for anything else the kernel may add.
    static Link ArrivalOf(const msghdr& message) {
        const cmsghdr* first = CMSG_FIRSTHDR(&message);
        if (first != nullptr && IsPacketInfo(*first)) {
            return PacketInfoLink(*first);
        }
        return ArrivalAfterOthers(message);
    }
    static bool IsPacketInfo(const cmsghdr& item) {
        return item.cmsg_level == IPPROTO_IP && item.cmsg_type == IP_PKTINFO &&
               item.cmsg_len >= CMSG_LEN(sizeof(in_pktinfo));
    }
    static Link PacketInfoLink(const cmsghdr& item) {
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(&item), sizeof info);
        // The local address is the one a reply to it leaves from: the one it was sent to, or for a
        // broadcast the interface's own.
        return {info.ipi_ifindex, Ipv4::FromNetwork(info.ipi_spec_dst.s_addr)};
    }
    static Link ArrivalAfterOthers(const msghdr& message);
    // The room a read may fill, as the kernel takes it.
    static void Reset(msghdr& message) {
        message.msg_namelen = sizeof(sockaddr_in);
        message.msg_controllen = sizeof(Control);
        message.msg_flags = 0;
    }

    using Control = std::array<char, CMSG_SPACE(sizeof(in_pktinfo))>;

    // Left uninitialised: a page is touched only once a datagram lands in it, so room for long
    // datagrams costs no memory until one comes.
    std::unique_ptr<char[]> buffers_;
    std::array<mmsghdr, Capacity> headers_{};
    std::array<iovec, Capacity> pieces_{};
    std::array<sockaddr_in, Capacity> senders_{};
    // Aligned for cmsghdr, as CMSG_FIRSTHDR expects.
    alignas(cmsghdr) std::array<Control, Capacity> controls_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

}  // namespace corvane::net
