#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "net/DeliveryError.h"
#include "net/Ipv4.h"

namespace corvane::net {

// A binding as bound: ip "0.0.0.0" stands for all interfaces.
struct Binding {
    std::string ip;
    std::uint16_t port = 0;
};

// The link a datagram came in on, as the kernel tells it on receipt: the interface and the local address
// it was sent to. An answer belongs to that link, whatever the routing table would pick for its sender.
struct Link {
    int interfaceIndex = 0;  // 0 when not known
    // 0.0.0.0 when not known. An address, not a text: it comes with every datagram, and only the few
    // that list a device need it written out.
    Ipv4 localAddress;

    bool Known() const { return interfaceIndex != 0 && !localAddress.IsAny(); }
};

// Where a received datagram came from, and how it reached this host.
struct Sender {
    Sender() = default;
    Sender(std::string fromIp, std::uint16_t fromPort, Link by = {})
        : ip(std::move(fromIp)), port(fromPort), arrival(std::move(by)) {}

    std::string ip;  // dotted
    std::uint16_t port = 0;
    Link arrival;
};

// Called once per datagram received (empty ones included), on the user-interface thread, one at a
// time, in order of arrival, never re-entrantly.
using ReadHandler =
    std::function<void(const std::string& datagram, const Binding& binding, const Sender& sender)>;
// Told of each datagram dropped for being longer than a reply may be, with its real length: it never
// reaches the read handler, but a query that waits for it can say why no answer came.
using OversizeWatcher = std::function<void(const Sender& sender, std::size_t length)>;

// The UDP endpoint: bindings, activation, sends and delivery of received datagrams. Failures throw
// SocketError. The window talks to this interface, so tests can stand a fake in for the sockets.
class Endpoint {
  public:
    virtual ~Endpoint() = default;

    // Adds a binding; an empty ip means all interfaces. Takes effect at the next activation.
    virtual void AddBinding(const std::string& ip, std::uint16_t port) = 0;
    virtual void DropBindings() = 0;
    virtual std::size_t BindingCount() const = 0;

    // Opens and binds one socket per binding (adding the all-interfaces binding at the default port
    // when there is none), with broadcast permission and no address reuse, and starts receiving.
    virtual void Activate() = 0;
    // Stops receiving and closes every socket; the bindings stay until dropped.
    virtual void Deactivate() = 0;
    virtual bool Active() const = 0;

    // Sends bytes as one datagram from the current (first) binding with source (a local address, dotted)
    // as its source address: it leaves as a socket bound to source would send it, out of the interface
    // that holds source, while the binding keeps its port to itself. An ifindex other than 0 names the
    // interface it leaves by, for an address that two interfaces hold.
    virtual void SendFromAddress(const std::string& source, const std::string& bytes, const std::string& ip,
                                 std::uint16_t port, int ifindex) = 0;
    // Sends from the current (first) binding to host: "localhost" in any case is 127.0.0.1, a dotted
    // quad is used as it is, anything else is looked up and its first IPv4 address is used.
    virtual void Send(const std::string& bytes, const std::string& host, std::uint16_t port) = 0;
    // The same out of link's interface from its local address, so that a device is asked on the link it
    // answered on even where the routing table would pick another (two links holding one subnet).
    virtual void SendOnLink(const Link& link, const std::string& bytes, const std::string& host,
                            std::uint16_t port) = 0;

    // What the current socket's send buffer holds, in bytes as the kernel counts them; 0 when unknown.
    // Sends never wait: a send that finds it full fails as SocketError::KernelBusy.
    virtual std::size_t SendBufferBytes() const = 0;

    virtual void SetReadHandler(ReadHandler handler) = 0;
    // While held, received datagrams wait in the socket and are delivered after release, in order.
    virtual void SetDeliveryHeld(bool held) = 0;
    // Reads what waits in the sockets now, held or not, and hands each datagram to into rather than to
    // the read handler: a wait that holds delivery can keep the kernel's queue from overflowing.
    virtual void TakeWaiting(const ReadHandler& into) = 0;
    // An endpoint without sockets drops nothing.
    virtual void SetOversizeWatcher(OversizeWatcher watcher) { (void)watcher; }
    // Told of each datagram sent that the kernel learns could not be delivered (an ICMP error, or no
    // neighbour for it); an endpoint without sockets learns of none.
    virtual void SetDeliveryErrorWatcher(DeliveryErrorWatcher watcher) { (void)watcher; }
};

}  // namespace corvane::net
