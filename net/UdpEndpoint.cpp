#include "net/UdpEndpoint.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "net/DatagramSend.h"
#include "net/Descriptor.h"
#include "net/ErrorQueue.h"
#include "net/HostAddress.h"
#include "net/ReceiveBatch.h"
#include "net/SocketError.h"
#include "protocol/ControlBytes.h"

namespace corvane::net {
namespace {

// A long burst is handed over in slices, so the event loop gets to paint in between.
constexpr int MaxDatagramsPerWakeUp = 1024;
// Errors that keep coming back on every read would otherwise spin here.
constexpr int MaxReceiveErrorsPerWakeUp = 16;
// A sweep of a range can bring an ICMP error for every address: they are read off in slices, as
// datagrams are, and a flood of them cannot keep a wake-up going.
constexpr std::size_t MaxDeliveryErrorsPerRead = 1024;
constexpr int MaxEarlierErrorsPerWakeUp = 64;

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
    // Read from the socket and not yet handed over; goes with the socket, as what waits in the kernel does.
    ReceiveBatch batch;
    std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

// No address reuse: a port that another socket holds makes the bind fail, as the user must be told.
void OpenAndBind(Descriptor& socket, Binding& bound, const Binding& wanted) {
    Ipv4 address = Ipv4::Any();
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
    // A query that gets no answer can then say why; a socket without them only cannot.
    KeepDeliveryErrors(fd);
    sockaddr_in actual{};
    socklen_t length = sizeof actual;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&actual), &length) != 0) {
        throw ErrnoError(errno);
    }
    bound = {DottedText(Ipv4::FromNetwork(actual.sin_addr.s_addr)), ntohs(actual.sin_port)};
}

// Keeps a datagram waiting in one socket's batch, reading the next batch when it is empty; one reader
// per hand-over.
class SocketReader {
  public:
    SocketReader(ReceiveBatch& batch, int fd, std::function<void()> readErrors)
        : batch_(batch), fd_(fd), readErrors_(std::move(readErrors)) {}

    // True while a datagram waits in the batch. False once none waits, or once errors keep coming back
    // on every read, which would otherwise spin here. A batch that came short emptied the socket: no
    // further call is spent to learn it, and what arrives after it wakes the notifier again.
    bool Ready() {
        while (batch_.Empty()) {
            if (emptied_) {
                return false;
            }
            const int read = batch_.Refill(fd_);
            if (read > 0) {
                emptied_ = static_cast<std::size_t>(read) < ReceiveBatch::Capacity;
                return true;
            }
            if (read < 0 && LeftByAnEarlierDatagram(errno) && ++earlier_ <= MaxEarlierErrorsPerWakeUp) {
                // An error queued for an earlier datagram failed this read; the datagrams still wait.
                readErrors_();
                continue;
            }
            if (read == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
                // Nothing to read: the wake-up may have come of queued errors alone (POLLERR), which would
                // wake it again at once until they are read.
                readErrors_();
                return false;
            }
            if (++errors_ >= MaxReceiveErrorsPerWakeUp) {
                return false;
            }
        }
        return true;
    }
    // Bounded, so a flood cannot keep the caller here: what is left waits for the next wake-up. A batch
    // begun is finished first (at most a batch beyond the bound), so nothing read waits where no
    // notifier would tell of it.
    bool More(int taken) { return (taken < MaxDatagramsPerWakeUp || !batch_.Empty()) && Ready(); }

  private:
    ReceiveBatch& batch_;
    int fd_;
    std::function<void()> readErrors_;
    int errors_ = 0;
    int earlier_ = 0;
    bool emptied_ = false;
};

// The datagram into the handler's copy. A burst is mostly of one length, so the copy's length is set
// only when it differs from the one before; the general assignment costs several times the bytes' copy.
// The resize stands apart, so that the common case stays small enough to be inlined.
void Resize(std::string& copy, std::size_t length) {
    copy.resize(length);
}
inline void CopyInto(std::string& copy, std::string_view bytes) {
    if (copy.size() != bytes.size()) {
        Resize(copy, bytes.size());
    }
    if (!bytes.empty()) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
    }
}

// The sender of each datagram in turn. Its address is written out only when it differs from the one
// before: a burst mostly comes from few senders, and the text is the dearest part of a datagram here.
class SenderText {
  public:
    const Sender& Of(const ReceiveBatch::Datagram& datagram) {
        const Ipv4 address = Ipv4::FromNetwork(datagram.from->sin_addr.s_addr);
        if (!written_ || address != address_) {
            sender_.ip = DottedText(address);
            address_ = address;
            written_ = true;
        }
        sender_.port = ntohs(datagram.from->sin_port);
        sender_.arrival = datagram.arrival;
        return sender_;
    }

  private:
    Sender sender_;
    Ipv4 address_;
    bool written_ = false;
};

}  // namespace

// Marks delivery as running while it lives. The notifiers stay as they are: turning them off and on
// for every hand-over costs the event loop a wake-up of its own each time, and only a nested event loop
// inside the handler would see them (Drain quiets them then). However the delivery ends, by a return or
// by an exception, quieted notifiers listen again, unless the handler destroyed the endpoint.
class UdpEndpoint::DeliveryRun {
  public:
    explicit DeliveryRun(UdpEndpoint& endpoint) : endpoint_(&endpoint) { endpoint.delivering_ = true; }
    DeliveryRun(const DeliveryRun&) = delete;
    DeliveryRun& operator=(const DeliveryRun&) = delete;
    ~DeliveryRun() {
        // One read of the guarded pointer: optimised builds cannot tell that a second read is not null.
        if (UdpEndpoint* const endpoint = endpoint_.data()) {
            endpoint->delivering_ = false;
            if (endpoint->quieted_) {
                endpoint->quieted_ = false;
                endpoint->UpdateNotifiers();
            }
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
        connect(socket->notifier.get(), &QSocketNotifier::activated, this, [this, raw] {
            ++wakeUps_;
            Drain(*raw);
        });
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
            const DrainEnd end = DeliverWaiting(*socket, socket->binding);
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
    const int fd = socket.fd.Get();
    SendFromSource(fd, bytes, *from, ResolveHost(ip), port, ifindex, [this, fd] { return ReadErrors(fd); });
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
    const int fd = SocketAt(0).fd.Get();
    SendTo(fd, bytes, address, port, [this, fd] { return ReadErrors(fd); });
}

void UdpEndpoint::SendOnLink(const Link& link, const std::string& bytes, const std::string& host,
                             std::uint16_t port) {
    if (!link.Known()) {
        Send(bytes, host, port);
        return;
    }
    Socket& socket = SocketAt(0);
    const int fd = socket.fd.Get();
    SendFromSource(fd, bytes, link.localAddress, ResolveHost(host), port, link.interfaceIndex,
                   [this, fd] { return ReadErrors(fd); });
}

void UdpEndpoint::SetReadHandler(ReadHandler handler) {
    handler_ = std::make_shared<const ReadHandler>(std::move(handler));
}

void UdpEndpoint::SetDeliveryHeld(bool held) {
    held_ = held;
    UpdateNotifiers();
    if (!held) {
        // Queued, so that a release from inside the handler does not re-enter it.
        QMetaObject::invokeMethod(this, &UdpEndpoint::DrainLeftOvers, Qt::QueuedConnection);
    }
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

std::size_t UdpEndpoint::ReadErrors(int fd) const {
    return ReadErrorQueue(fd, MaxDeliveryErrorsPerRead, [this](const DeliveryError& error) {
        if (deliveryErrors_) {
            try {
                deliveryErrors_(error);
            } catch (...) {
                // Telling of an error must not end the receiving.
            }
        }
    });
}

void UdpEndpoint::TakeWaiting(const ReadHandler& into) {
    std::string copy;
    SenderText senders;
    for (const auto& socket : sockets_) {
        const int fd = socket->fd.Get();
        SocketReader reader(socket->batch, fd, [this, fd] { ReadErrors(fd); });
        for (int taken = 0; reader.More(taken); ++taken) {
            const ReceiveBatch::Datagram datagram = socket->batch.Take();
            if (datagram.Oversized()) {
                Oversized(senders.Of(datagram), datagram.length);
                continue;
            }
            CopyInto(copy, datagram.bytes);
            into(copy, socket->binding, senders.Of(datagram));
        }
        // No notifier tells of errors while delivery is held, and unread ones take the room of answers.
        ReadErrors(fd);
    }
}

void UdpEndpoint::UpdateNotifiers() {
    const bool listening = !held_ && !quieted_;
    for (const auto& socket : sockets_) {
        socket->notifier->setEnabled(listening);
    }
}

// Every datagram waiting on the socket is read and handed over before the next is read: far faster
// than one datagram per wake-up, and a burst of replies is not lost.
void UdpEndpoint::Drain(Socket& socket) {
    if (held_) {
        return;
    }
    // Woken inside the handler, by an event loop it runs: never re-entered, and quiet until it returns.
    if (delivering_) {
        quieted_ = true;
        UpdateNotifiers();
        return;
    }
    // The socket may be gone when the handler returns; what is needed of it is copied first.
    const Binding binding = socket.binding;
    const DeliveryRun run(*this);
    try {
        DeliverWaiting(socket, binding);
    } catch (...) {
        // Receiving fails without a message and goes on at the next wake-up; nothing crosses the
        // event loop.
    }
}

// What a hold left read and not handed over gets no wake-up from its socket, so it is asked for here.
void UdpEndpoint::DrainLeftOvers() {
    const std::uint64_t generation = generation_;
    const QPointer<UdpEndpoint> alive(this);
    for (std::size_t index = 0; index < sockets_.size(); ++index) {
        if (!sockets_[index]->batch.Empty()) {
            Drain(*sockets_[index]);
            if (alive.isNull() || generation != generation_) {
                return;
            }
        }
    }
}

// The handler may open a modal box, rebind or deactivate the endpoint, hold delivery, or destroy the
// endpoint; each but the first interrupts the hand-over. After the handler returns, the socket is
// touched only once the endpoint is known to be alive and its sockets the same.
UdpEndpoint::DrainEnd UdpEndpoint::DeliverWaiting(Socket& socket, const Binding& binding) {
    const std::uint64_t generation = generation_;
    const QPointer<UdpEndpoint> alive(this);
    const int fd = socket.fd.Get();
    // One reference to the handler for the whole drain, taken again only when the handler is replaced:
    // a handler that replaces itself keeps running until it returns, at no atomic count per datagram.
    std::shared_ptr<const ReadHandler> handler = handler_;
    const ReadHandler* call = handler && *handler ? handler.get() : nullptr;
    // The handler's copy of each datagram, kept for the whole drain: its room grows to the largest
    // datagram and is used again, so a burst costs no allocation per datagram.
    std::string copy;
    SenderText senders;
    SocketReader reader(socket.batch, fd, [this, fd] { ReadErrors(fd); });
    for (int taken = 0; reader.More(taken); ++taken) {
        const ReceiveBatch::Datagram datagram = socket.batch.Take();
        if (datagram.Oversized()) {
            Oversized(senders.Of(datagram), datagram.length);
            continue;
        }
        if (handler != handler_) {
            handler = handler_;
            call = handler && *handler ? handler.get() : nullptr;
        }
        if (call == nullptr) {
            continue;
        }
        try {
            CopyInto(copy, datagram.bytes);
            (*call)(copy, binding, senders.Of(datagram));
        } catch (...) {
            // A failure while handling a datagram, its copy included, ends that datagram's handling,
            // without a message.
        }
        if (alive.isNull()) {
            return DrainEnd::Destroyed;
        }
        if (generation != generation_ || held_) {
            return DrainEnd::Interrupted;
        }
    }
    return DrainEnd::Emptied;
}

}  // namespace corvane::net
