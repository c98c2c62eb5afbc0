/*
 * Rebinds a borrowed endpoint and sends requests through it; the endpoint and the trace log must
 * outlive the object. Each send method stores a fresh token in the caller's variable before it
 * rebinds and sends, so the variable is current by the time a reply can arrive. Rebinding goes
 * deactivate, change bindings, activate, because new bindings take effect only at activation.
 * Endpoint errors pass to the caller and skip the remaining steps.
 */
#include "net/SendingSequences.h"

#include <utility>

#include "net/LocalAddresses.h"
#include "net/SocketError.h"
#include "protocol/ControlBytes.h"
#include "protocol/Request.h"
#include "protocol/Token.h"

namespace corvane::net {
namespace {

constexpr const char* BroadcastAddress = "255.255.255.255";

std::uint16_t ToPort(std::uint32_t port) {
    // 65535 passes; 65536 throws here, where the cast alone would wrap it to port 0.
    if (port > 0xFFFF) {
        throw SocketError("Invalid port " + std::to_string(port));
    }
    return static_cast<std::uint16_t>(port);
}

}  // namespace

SendingSequences::SendingSequences(Endpoint& endpoint, model::TraceLog& memo, AddressLister addresses,
                                   TokenSource tokens)
    : endpoint_(endpoint),
      memo_(memo),
      addresses_(addresses ? std::move(addresses) : AddressLister(&GetLocalIPv4List)),
      tokens_(tokens ? std::move(tokens) : TokenSource([] { return protocol::MakeToken(); })) {}

void SendingSequences::BindLocalInterfaces(std::uint32_t listenPort) {
    endpoint_.Deactivate();
    const std::vector<std::string> addresses = addresses_();
    endpoint_.DropBindings();
    memo_.Clear();
    for (const std::string& address : addresses) {
        endpoint_.AddBinding(address, ToPort(listenPort));
        memo_.Add(address);
    }
    endpoint_.Activate();
}

void SendingSequences::ReopenListener() {
    endpoint_.Deactivate();
    // Per-interface bindings from a scan would otherwise be opened again; with none left, Activate
    // adds the all-interfaces one.
    endpoint_.DropBindings();
    endpoint_.Activate();
}

void SendingSequences::SendScanBroadcast(std::string& scanToken, std::uint32_t listenPort) {
    // The token is renewed before rebinding, so a late reply to the previous scan no longer matches.
    scanToken = tokens_();
    BindLocalInterfaces(listenPort);
    const std::string request = protocol::BuildRequest(scanToken, protocol::CommandScan);
    // Counted after activation: with no local address the count is 1, the fallback binding, so one
    // request still goes out.
    for (std::size_t binding = 0; binding < endpoint_.BindingCount(); ++binding) {
        // Always to port 6666, whatever the listening port.
        endpoint_.SendFromBinding(binding, request, BroadcastAddress, protocol::ProtocolPort);
    }
    // Replies already waiting in the per-interface sockets are handed over by UdpEndpoint as it
    // deactivates, unless delivery is held or running.
    ReopenListener();
}

void SendingSequences::SendScanTo(std::string& scanToken, const std::vector<std::string>& destinations) {
    scanToken = tokens_();
    ReopenListener();
    const std::string request = protocol::BuildRequest(scanToken, protocol::CommandScan);
    for (const std::string& destination : destinations) {
        endpoint_.Send(request, destination, protocol::ProtocolPort);
    }
}

void SendingSequences::SendDetailQuery(std::string& detailToken, const std::string& destination,
                                       std::uint32_t listenPort, const std::function<void()>& beforeSend) {
    detailToken = tokens_();
    ReopenListener();
    const std::string request = protocol::BuildRequest(detailToken, protocol::CommandGet);
    if (beforeSend) {
        beforeSend();
    }
    endpoint_.Send(request, destination, ToPort(listenPort));
}

}  // namespace corvane::net
