#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/TraceLog.h"
#include "net/Endpoint.h"

namespace corvane::net {

using AddressLister = std::function<std::vector<std::string>()>;
using TokenSource = std::function<std::string()>;

// The ways the window rebinds the endpoint and sends its two requests.
class SendingSequences {
  public:
    // addresses defaults to GetLocalIPv4List, tokens to protocol::MakeToken.
    SendingSequences(Endpoint& endpoint, model::TraceLog& memo, AddressLister addresses = {},
                     TokenSource tokens = {});

    // One binding per local IPv4 address at listenPort, each address traced in memo (cleared first).
    void BindLocalInterfaces(std::uint32_t listenPort);
    // The endpoint as the single listener on all interfaces at the default port.
    void ReopenListener();
    // New scan token, per-interface bindings, one SCAN out of each to 255.255.255.255:6666, listener.
    void SendScanBroadcast(std::string& scanToken, std::uint32_t listenPort);
    // New scan token, the listener, one SCAN from it to each destination (an address or a host name) at
    // port 6666: for devices that a broadcast does not reach, behind a router.
    void SendScanTo(std::string& scanToken, const std::vector<std::string>& destinations);
    // New detail token, listener, GET to destination:listenPort; beforeSend runs just before the send.
    void SendDetailQuery(std::string& detailToken, const std::string& destination, std::uint32_t listenPort,
                         const std::function<void()>& beforeSend = {});

  private:
    Endpoint& endpoint_;
    model::TraceLog& memo_;
    AddressLister addresses_;
    TokenSource tokens_;
};

}  // namespace corvane::net
