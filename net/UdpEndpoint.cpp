#include "net/UdpEndpoint.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "net/DatagramSend.h"
#include "net/Descriptor.h"
#include "net/HostAddress.h"
#include "net/SocketError.h"
#include "protocol/ControlBytes.h"

namespace corvane::net {
namespace {

// A long burst is handed over in slices, so the event loop gets to paint in between.
constexpr int MaxDatagramsPerWakeUp = 1024;
// Errors that keep coming back on every read would otherwise spin here.
constexpr int MaxReceiveErrorsPerWakeUp = 16;

SocketError NotActive() {
    return SocketError("Endpoint is not active.");
}

void EnlargeReceiveBuffer(int fd) {
    int wanted = UdpEndpoint::WantedReceiveBuffer;
    // Only a privileged process may go past net.core.rmem_max; everyone else gets what that allows.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    }
    // A smaller buffer than wanted is no fault of a search; corvane-cli doctor tells the limit.
}

void EnlargeSendBuffer(int fd) {
    int wanted = UdpEndpoint::WantedSendBuffer;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &wanted, sizeof wanted) != 0) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted);
    }
    // A smaller one is paced for: the search sends no more than it holds.
}

}  // namespace

// The notifier, declared last, goes before the descriptor closes.
struct UdpEndpoint::Socket {
    Descriptor fd;
    Binding binding;  // as bound: the address text and the port the kernel gave
    std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

// No address reuse: a port that another socket holds makes the bind fail, as the user must be told.
void OpenAndBind(Descriptor& socket, Binding& bound, const Binding& wanted) {
    Ipv4 address = htonl(INADDR_ANY);
    if (!wanted.ip.empty()) {
        const auto parsed = ParseDottedQuad(wanted.ip);
        if (!parsed) {
            throw ErrnoError(EINVAL);
        }
        address = *parsed;
    }
    socket.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int fd = socket.Get();
    if (fd < 0) {
        throw ErrnoError(errno);
    }
    EnlargeReceiveBuffer(fd);
    EnlargeSendBuffer(fd);
    const sockaddr_in local = MakeAddress(address, wanted.port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        if (errno == EADDRINUSE) {
            throw SocketError::BindInUse();
        }
        throw ErrnoError(errno);
    }
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        throw ErrnoError(errno);
    }
    // Every datagram then tells the interface it came in by and the local address it was sent to.
    if (setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        throw ErrnoError(errno);
    }
    sockaddr_in actual{};
    socklen_t length = sizeof actual;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&actual), &length) != 0) {
        throw ErrnoError(errno);
    }
    bound = {DottedText(actual.sin_addr.s_addr), ntohs(actual.sin_port)};
}

// One datagram with its sender and the link it came in on; the length as recvmsg gives it, the datagram's
// own with MSG_TRUNC, so that one longer than the buffer is seen as such.
ssize_t ReceiveOne(int fd, std::array<char, protocol::MaxDatagramSize>& buffer, sockaddr_in& from,
                   Link& arrival) {
    iovec piece{buffer.data(), buffer.size()};
    union {
        cmsghdr header;
        std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> space;
    } control{};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = &control;
    message.msg_controllen = sizeof control.space;
    const ssize_t length = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_TRUNC);
    if (length < 0) {
        return length;
    }
    for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item)) {
        if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(item), sizeof info);
            arrival.interfaceIndex = info.ipi_ifindex;
            // The address a reply to it leaves from: the one it was sent to, or for a broadcast the
            // interface's own.
            arrival.localAddress = info.ipi_spec_dst.s_addr;
        }
    }
    return length;
}

}  // namespace

// Marks delivery as running while it lives, with every notifier off. However the delivery ends, by a
// return or by an exception, the notifiers listen again, unless the handler destroyed the endpoint.
class UdpEndpoint::DeliveryRun {
  public:
    explicit DeliveryRun(UdpEndpoint& endpoint) : endpoint_(&endpoint) {
        endpoint.delivering_ = true;
        endpoint.UpdateNotifiers();
    }
    DeliveryRun(const DeliveryRun&) = delete;
    DeliveryRun& operator=(const DeliveryRun&) = delete;
    ~DeliveryRun() {
        // One read of the guarded pointer: optimised builds cannot tell that a second read is not null.
        if (UdpEndpoint* const endpoint = endpoint_.data()) {
            endpoint->delivering_ = false;
            endpoint->UpdateNotifiers();
        }
    }

  private:
    QPointer<UdpEndpoint> endpoint_;
};

UdpEndpoint::UdpEndpoint(std::uint16_t defaultPort, QObject* parent)
    : QObject(parent), defaultPort_(defaultPort) {}

UdpEndpoint::~UdpEndpoint() {
    // Nothing is handed over here: whoever handles datagrams may already be half gone.
    Close(false);
}

void UdpEndpoint::AddBinding(const std::string& ip, std::uint16_t port) {
    bindings_.push_back({ip, port});
}

void UdpEndpoint::DropBindings() {
    bindings_.clear();
}

std::size_t UdpEndpoint::BindingCount() const {
    return bindings_.size();
}

bool UdpEndpoint::Active() const {
    return !sockets_.empty();
}

void UdpEndpoint::Activate() {
    if (Active()) {
        return;
    }
    if (bindings_.empty()) {
        bindings_.push_back({"", defaultPort_});
    }
    // Sockets opened before a failing bind close again as this vector goes: the endpoint stays inactive.
    std::vector<std::unique_ptr<Socket>> opened;
    for (const Binding& binding : bindings_) {
        opened.push_back(std::make_unique<Socket>());
        OpenAndBind(opened.back()->fd, opened.back()->binding, binding);
    }
    for (const auto& socket : opened) {
        socket->notifier = std::make_unique<QSocketNotifier>(socket->fd.Get(), QSocketNotifier::Read);
        socket->notifier->setEnabled(false);
        Socket* raw = socket.get();
        connect(socket->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { Drain(*raw); });
    }
    sockets_ = std::move(opened);
    ++generation_;
    UpdateNotifiers();
}

void UdpEndpoint::Deactivate() {
    Close(true);
}

void UdpEndpoint::Close(bool handOverWaiting) {
    if (sockets_.empty()) {
        return;
    }
    ++generation_;
    const auto closing = std::move(sockets_);
    sockets_.clear();
    for (const auto& socket : closing) {
        socket->notifier->setEnabled(false);
    }
    // What has already arrived is handed over before the sockets close, so that a reply landing between
    // a send and the rebinding right after it is not lost. Not from inside the handler, which must not
    // be re-entered, nor while delivery is held.
    if (handOverWaiting && !delivering_ && !held_) {
        // The run ends before the notifiers below are dealt with; the handler may have opened new
        // sockets meanwhile, whose notifiers it turns on.
        const DeliveryRun run(*this);
        for (const auto& socket : closing) {
            const DrainEnd end = DeliverWaiting(socket->fd.Get(), socket->binding);
            if (end == DrainEnd::Destroyed) {
                return;  // the sockets close as `closing` goes
            }
            if (end == DrainEnd::Interrupted) {
                break;
            }
        }
    }
    for (const auto& socket : closing) {
        // The notifier goes before its descriptor closes. One that is delivering right now is on the
        // call stack below the handler, so it goes once control is back in the event loop.
        if (delivering_) {
            socket->notifier.release()->deleteLater();
        } else {
            socket->notifier.reset();
        }
    }
}

UdpEndpoint::Socket& UdpEndpoint::SocketAt(std::size_t index) {
    if (index >= sockets_.size()) {
        throw NotActive();
    }
    return *sockets_[index];
}

void UdpEndpoint::SendFromAddress(const std::string& source, const std::string& bytes, const std::string& ip,
                                  std::uint16_t port, int ifindex) {
    const auto from = ParseDottedQuad(source);
    if (!from) {
        throw ErrnoError(EINVAL);
    }
    Socket& socket = SocketAt(0);
    SendFromSource(socket.fd.Get(), bytes, *from, ResolveHost(ip), port, ifindex);
}

std::size_t UdpEndpoint::SendBufferBytes() const {
    if (sockets_.empty()) {
        return 0;
    }
    int bytes = 0;
    socklen_t length = sizeof bytes;
    if (getsockopt(sockets_.front()->fd.Get(), SOL_SOCKET, SO_SNDBUF, &bytes, &length) != 0 || bytes < 0) {
        return 0;
    }
    return static_cast<std::size_t>(bytes);
}

void UdpEndpoint::Send(const std::string& bytes, const std::string& host, std::uint16_t port) {
    const Ipv4 address = ResolveHost(host);
    SendTo(SocketAt(0).fd.Get(), bytes, address, port);
}

void UdpEndpoint::SendOnLink(const Link& link, const std::string& bytes, const std::string& host,
                             std::uint16_t port) {
    if (!link.Known()) {
        Send(bytes, host, port);
        return;
    }
    Socket& socket = SocketAt(0);
    SendFromSource(socket.fd.Get(), bytes, link.localAddress, ResolveHost(host), port, link.interfaceIndex);
}

void UdpEndpoint::SetReadHandler(ReadHandler handler) {
    handler_ = std::make_shared<const ReadHandler>(std::move(handler));
}

void UdpEndpoint::SetDeliveryHeld(bool held) {
    held_ = held;
    UpdateNotifiers();
}

void UdpEndpoint::Oversized(const Sender& sender, std::size_t length) const {
    if (oversize_) {
        try {
            oversize_(sender, length);
        } catch (...) {
            // Telling of a drop must not end the receiving.
        }
    }
}

void UdpEndpoint::TakeWaiting(const ReadHandler& into) {
    std::array<char, protocol::MaxDatagramSize> buffer;
    std::string copy;
    for (const auto& socket : sockets_) {
        int errors = 0;
        // Bounded, so a flood cannot keep the caller here: what is left waits for the next call.
        for (int taken = 0; taken < MaxDatagramsPerWakeUp;) {
            sockaddr_in from{};
            Link arrival;
            const ssize_t length = ReceiveOne(socket->fd.Get(), buffer, from, arrival);
            if (length < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || ++errors >= MaxReceiveErrorsPerWakeUp) {
                    break;
                }
                continue;
            }
            ++taken;
            if (static_cast<std::size_t>(length) > buffer.size()) {
                Oversized({DottedText(from.sin_addr.s_addr), ntohs(from.sin_port)},
                          static_cast<std::size_t>(length));
                continue;
            }
            copy.assign(buffer.data(), static_cast<std::size_t>(length));
            into(copy, socket->binding,
                 {DottedText(from.sin_addr.s_addr), ntohs(from.sin_port), std::move(arrival)});
        }
    }
}

void UdpEndpoint::UpdateNotifiers() {
    const bool listening = !held_ && !delivering_;
    for (const auto& socket : sockets_) {
        socket->notifier->setEnabled(listening);
    }
}

// Every datagram waiting on the socket is read and handed over before the next is read: far faster
// than one datagram per wake-up, and a burst of replies is not lost.
void UdpEndpoint::Drain(Socket& socket) {
    if (delivering_ || held_) {
        return;
    }
    // The socket may be gone when the handler returns; what is needed of it is copied first.
    const int fd = socket.fd.Get();
    const Binding binding = socket.binding;
    const DeliveryRun run(*this);
    try {
        DeliverWaiting(fd, binding);
    } catch (...) {
        // Receiving fails without a message and goes on at the next wake-up; nothing crosses the
        // event loop.
    }
}

// The handler may open a modal box, rebind or deactivate the endpoint, hold delivery, or destroy the
// endpoint; each but the first interrupts the hand-over.
UdpEndpoint::DrainEnd UdpEndpoint::DeliverWaiting(int fd, const Binding& binding) {
    const std::uint64_t generation = generation_;
    const QPointer<UdpEndpoint> alive(this);
    std::array<char, protocol::MaxDatagramSize> buffer;
    // The handler's copy of each datagram, kept for the whole drain: its room grows to the largest
    // datagram and is used again, so a burst costs no allocation per datagram.
    std::string copy;
    int errors = 0;
    for (int taken = 0; taken < MaxDatagramsPerWakeUp;) {
        // MSG_TRUNC makes recv report the datagram's real length, so a longer one is dropped whole
        // rather than handed over cut short.
        sockaddr_in from{};
        Link arrival;
        const ssize_t length = ReceiveOne(fd, buffer, from, arrival);
        if (length < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || ++errors >= MaxReceiveErrorsPerWakeUp) {
                break;
            }
            continue;
        }
        ++taken;
        if (static_cast<std::size_t>(length) > buffer.size()) {
            Oversized({DottedText(from.sin_addr.s_addr), ntohs(from.sin_port)},
                      static_cast<std::size_t>(length));
            continue;
        }
        Deliver(copy, {buffer.data(), static_cast<std::size_t>(length)}, binding,
                {DottedText(from.sin_addr.s_addr), ntohs(from.sin_port), std::move(arrival)});
        if (alive.isNull()) {
            return DrainEnd::Destroyed;
        }
        if (generation != generation_ || held_) {
            return DrainEnd::Interrupted;
        }
    }
    return DrainEnd::Emptied;
}

void UdpEndpoint::Deliver(std::string& copy, std::string_view datagram, const Binding& binding,
                          const Sender& sender) {
    const std::shared_ptr<const ReadHandler> handler = handler_;
    if (!handler || !*handler) {
        return;
    }
    try {
        copy.assign(datagram);
        (*handler)(copy, binding, sender);
    } catch (...) {
        // A failure while handling a datagram, its copy included, ends that datagram's handling,
        // without a message.
    }
}

}  // namespace corvane::net
