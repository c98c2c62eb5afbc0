#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/Endpoint.h"
#include "net/HostAddress.h"
#include "net/SocketError.h"

namespace corvane::testing {

// An endpoint without sockets: it records what the program asks of it, fails on request, and lets a
// test hand datagrams to the read handler as the real endpoint would.
class FakeEndpoint : public net::Endpoint {
  public:
    struct Sent {
        std::size_t binding;  // index of the binding it left from
        net::Binding from;
        std::string bytes;
        std::string host;
        std::uint16_t port;
        int ifindex = 0;  // the interface named for it, 0 for none
        net::Link link;   // the link it was sent out of, when one was named
    };

    void AddBinding(const std::string& ip, std::uint16_t port) override { bindings.push_back({ip, port}); }
    void DropBindings() override { bindings.clear(); }
    std::size_t BindingCount() const override { return bindings.size(); }

    void Activate() override {
        ++activations;
        if (failNextActivations > 0) {
            --failNextActivations;
            throw net::SocketError::BindInUse();
        }
        if (bindings.empty()) {
            bindings.push_back({"", defaultPort});
        }
        active = true;
    }
    void Deactivate() override { active = false; }
    bool Active() const override { return active; }

    void SendFromAddress(const std::string& source, const std::string& bytes, const std::string& ip,
                         std::uint16_t port, int ifindex) override {
        Record(0, bytes, ip, port, source, ifindex);
    }
    void Send(const std::string& bytes, const std::string& host, std::uint16_t port) override {
        Record(0, bytes, host, port);
    }

    void SendOnLink(const net::Link& link, const std::string& bytes, const std::string& host,
                    std::uint16_t port) override {
        Record(0, bytes, host, port, net::DottedText(link.localAddress), link.interfaceIndex, link);
    }

    std::size_t SendBufferBytes() const override { return sendBufferBytes; }
    void SetReadHandler(net::ReadHandler h) override { handler = std::move(h); }
    void SetDeliveryHeld(bool h) override {
        held = h;
        if (!held) {
            DeliverQueued();
        }
    }

    // Hands a datagram to the read handler, or queues it while delivery is held.
    void Receive(const std::string& datagram, const net::Binding& binding = {"0.0.0.0", 6666},
                 const net::Sender& sender = {"10.66.1.20", 6666}) {
        if (held) {
            queued.push_back({datagram, binding});
            return;
        }
        if (handler) {
            handler(datagram, binding, sender);
        }
    }

    void TakeWaiting(const net::ReadHandler& into) override {
        auto pending = std::move(queued);
        queued.clear();
        for (const auto& [datagram, binding] : pending) {
            into(datagram, binding, {"10.66.1.20", 6666});
        }
    }

    // Where the datagrams sent went, broadcasts left out, in order.
    std::vector<std::string> UnicastHosts() const {
        std::vector<std::string> hosts;
        for (const Sent& datagram : sent) {
            if (datagram.host != "255.255.255.255") {
                hosts.push_back(datagram.host);
            }
        }
        return hosts;
    }

    void DeliverQueued() {
        auto pending = std::move(queued);
        queued.clear();
        for (const auto& [datagram, binding] : pending) {
            Receive(datagram, binding);
        }
    }

    std::uint16_t defaultPort = 6666;
    std::vector<net::Binding> bindings;
    std::vector<Sent> sent;
    int activations = 0;
    int failNextActivations = 0;      // that many activations throw the bind error
    int failNextSends = 0;            // that many sends throw failSendError
    std::size_t sendBufferBytes = 0;  // as the kernel would tell it; 0 for unknown
    net::SocketError failSendError = net::SocketError::FromErrno(101, "Network is unreachable.");
    bool active = false;
    bool held = false;
    net::ReadHandler handler;
    std::function<void()> onSend;  // after each datagram sent
    std::vector<std::pair<std::string, net::Binding>> queued;

  private:
    // A send from a source address leaves as if from a binding at that address and the listener's port.
    void Record(std::size_t index, const std::string& bytes, const std::string& host, std::uint16_t port,
                const std::string& source = {}, int ifindex = 0, const net::Link& link = {}) {
        if (!active || index >= bindings.size()) {
            throw net::SocketError("Endpoint is not active.");
        }
        if (failNextSends > 0) {
            --failNextSends;
            throw failSendError;
        }
        net::Binding from = bindings[index];
        if (!source.empty()) {
            from.ip = source;
        }
        sent.push_back({index, from, bytes, host, port, ifindex, link});
        if (onSend) {
            onSend();
        }
    }
};

}  // namespace corvane::testing
