#pragma once

#include <QObject>

#include <memory>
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
    void SendFromBinding(std::size_t index, const std::string& bytes, const std::string& ip,
                         std::uint16_t port) override;
    void Send(const std::string& bytes, const std::string& host, std::uint16_t port) override;
    void SetReadHandler(ReadHandler handler) override;
    void SetDeliveryHeld(bool held) override;

private:
    struct Socket;
    // Implementation details are the endpoint's own; see UdpEndpoint.cpp.
    std::uint16_t defaultPort_;
    std::vector<Binding> bindings_;
    std::vector<std::unique_ptr<Socket>> sockets_;
    ReadHandler handler_;
    bool held_ = false;
    bool delivering_ = false;
};

}  // namespace corvane::net
