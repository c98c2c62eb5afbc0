#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "net/Endpoint.h"

class QSocketNotifier;

namespace corvane::net {

// The real endpoint: one POSIX datagram socket per binding, each watched by a QSocketNotifier so that
// datagrams reach the read handler on the thread that runs the event loop.
class UdpEndpoint : public QObject, public Endpoint {
    Q_OBJECT
  public:
    explicit UdpEndpoint(std::uint16_t defaultPort = 6666, QObject* parent = nullptr);
    ~UdpEndpoint() override;

    void AddBinding(const std::string& ip, std::uint16_t port) override;
    void DropBindings() override;
    std::size_t BindingCount() const override;
    void Activate() override;
    void Deactivate() override;
    bool Active() const override;
    void SendFromAddress(const std::string& source, const std::string& bytes, const std::string& ip,
                         std::uint16_t port, int ifindex) override;
    void Send(const std::string& bytes, const std::string& host, std::uint16_t port) override;
    void SendOnLink(const Link& link, const std::string& bytes, const std::string& host,
                    std::uint16_t port) override;
    std::size_t SendBufferBytes() const override;
    void SetReadHandler(ReadHandler handler) override;
    void SetDeliveryHeld(bool held) override;
    void TakeWaiting(const ReadHandler& into) override;
    void SetOversizeWatcher(OversizeWatcher watcher) override { oversize_ = std::move(watcher); }
    void SetDeliveryErrorWatcher(DeliveryErrorWatcher watcher) override {
        deliveryErrors_ = std::move(watcher);
    }
    // How often a socket's notifier has woken the endpoint, for tests: errors left in a socket's error
    // queue would wake it without end.
    std::size_t WakeUps() const { return wakeUps_; }

    // The receive buffer each socket asks for: room for a whole /24 answering at once while the window
    // is blocked (the Refresh wait holds every datagram for ten seconds), with headroom for the kernel's
    // per-packet overhead. Beyond net.core.rmem_max only a privileged process gets it.
    static constexpr int WantedReceiveBuffer = 4 << 20;
    // The send buffer each socket asks for (the kernel doubles it for its own overhead): a datagram to an
    // address of the own subnet that nobody holds stays charged to it for the 3 s that ARP takes to give
    // up, about 830 bytes a datagram, so the default 208 KiB holds a quarter of a /22 at most. Beyond
    // net.core.wmem_max only a privileged process gets it.
    static constexpr int WantedSendBuffer = 512 << 10;

  private:
    struct Socket;
    class DeliveryRun;

    // Reads what waits on one socket and hands it over datagram by datagram; see UdpEndpoint.cpp.
    void Close(bool handOverWaiting);
    void Drain(Socket& socket);
    enum class DrainEnd { Emptied, Interrupted, Destroyed };
    DrainEnd DeliverWaiting(Socket& socket, const Binding& binding);
    void DrainLeftOvers();
    // Notifiers listen unless delivery is held or a nested event loop was woken during a hand-over.
    void UpdateNotifiers();
    Socket& SocketAt(std::size_t index);
    void Oversized(const Sender& sender, std::size_t length) const;
    // Reads the socket's error queue, telling the watcher of each error, and says how many; see
    // ErrorQueue.h.
    std::size_t ReadErrors(int fd) const;

    std::uint16_t defaultPort_;
    std::vector<Binding> bindings_;
    std::vector<std::unique_ptr<Socket>> sockets_;
    // Shared so that a handler which replaces itself keeps running until it returns.
    std::shared_ptr<const ReadHandler> handler_;
    OversizeWatcher oversize_;
    DeliveryErrorWatcher deliveryErrors_;
    std::size_t wakeUps_ = 0;
    bool held_ = false;
    bool delivering_ = false;
    // A notifier woke while the handler ran (a modal loop inside it): every notifier stays off until the
    // hand-over ends, so that loop does not spin on a socket that stays readable.
    bool quieted_ = false;
    // Changes at every activation and deactivation, so a drain notices that its socket is gone.
    std::uint64_t generation_ = 0;
};

}  // namespace corvane::net
