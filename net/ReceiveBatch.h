#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "net/Endpoint.h"

namespace corvane::net {

// Datagrams read from one socket by one recvmmsg and handed out one at a time. A burst of answers then
// costs one system call per batch instead of one per datagram. What is read and not yet handed out stays
// here, in order, until the next Take: a hold or a rebinding halfway through loses none of it.
class ReceiveBatch {
  public:
    static constexpr std::size_t Capacity = 32;

    struct Datagram {
        std::string_view bytes;  // empty view for one longer than `length` allows
        std::size_t length = 0;  // the datagram's own length, also when it was too long to keep
        sockaddr_in from{};
        Link arrival;
        bool Oversized() const;
    };

    ReceiveBatch();
    ReceiveBatch(const ReceiveBatch&) = delete;
    ReceiveBatch& operator=(const ReceiveBatch&) = delete;

    bool Empty() const { return next_ == count_; }
    // Reads up to Capacity datagrams without waiting, once everything read before is handed out. Returns
    // how many were read, 0 when none waits, or -1 with errno set.
    int Refill(int fd);
    // The next datagram read and not yet handed out; valid until the next Refill. Not while Empty().
    Datagram Take();

  private:
    using Control = std::array<char, CMSG_SPACE(sizeof(in_pktinfo))>;

    std::vector<char> buffers_;
    std::array<mmsghdr, Capacity> headers_{};
    std::array<iovec, Capacity> pieces_{};
    std::array<sockaddr_in, Capacity> senders_{};
    // Aligned for cmsghdr, as CMSG_FIRSTHDR expects.
    alignas(cmsghdr) std::array<Control, Capacity> controls_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

}  // namespace corvane::net
