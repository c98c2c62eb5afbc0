#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvane::net {

// A binding as bound: ip "0.0.0.0" stands for all interfaces.
struct Binding {
    std::string ip;
    std::uint16_t port = 0;
};

// Where a received datagram came from.
struct Sender {
    std::string ip;  // dotted
    std::uint16_t port = 0;
};

// Called once per datagram received (empty ones included), on the user-interface thread, one at a
// time, in order of arrival, never re-entrantly.
using ReadHandler =
    std::function<void(const std::string& datagram, const Binding& binding, const Sender& sender)>;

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

    // What the current socket's send buffer holds, in bytes as the kernel counts them; 0 when unknown.
    // Sends never wait: a send that finds it full fails as SocketError::KernelBusy.
    virtual std::size_t SendBufferBytes() const = 0;

    virtual void SetReadHandler(ReadHandler handler) = 0;
    // While held, received datagrams wait in the socket and are delivered after release, in order.
    virtual void SetDeliveryHeld(bool held) = 0;
};

}  // namespace corvane::net
