#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/TraceLog.h"
#include "net/Endpoint.h"
#include "net/HostAddress.h"
#include "net/SocketError.h"

namespace corvane::net {

using AddressLister = std::function<std::vector<std::string>()>;
using TokenSource = std::function<std::string()>;

// A search request that could not leave by one local address while it left by others.
struct SendFailure {
    std::string source;       // the local address, dotted; empty for a send from the listener
    std::string error;        // the endpoint's error text
    std::string destination;  // a search target's address, dotted; empty for a broadcast
};
using SendFailureSink = std::function<void(const SendFailure&)>;

// The ways the window rebinds the endpoint and sends its two requests.
class SendingSequences {
  public:
    // addresses defaults to GetLocalIPv4List, tokens to protocol::MakeToken.
    SendingSequences(Endpoint& endpoint, model::TraceLog& memo, AddressLister addresses = {},
                     TokenSource tokens = {});

    // The two tokens that answers are matched against: a token renewed by the sequences never equals the
    // one it replaces nor the other one, even when the source gives the same token twice (two requests
    // in one millisecond). Without this, a new token only differs from the one it replaces.
    void KeepTokensApart(const std::string& scanToken, const std::string& detailToken) {
        liveScan_ = &scanToken;
        liveDetail_ = &detailToken;
    }

    // Told of every source whose send failed, the first send of a search and its repeats alike.
    void SetSendFailureSink(SendFailureSink sink) { failed_ = std::move(sink); }

    // The local IPv4 addresses that a search goes out of, each traced in memo (cleared first), and the
    // endpoint as the single listener on all interfaces at listenPort. A search sends from that one
    // socket with each address as the source, so the port is held from the first request on: an answer
    // never finds it unbound, and no second socket needs the port.
    void BindLocalInterfaces(std::uint32_t listenPort);
    // The endpoint as the single listener on all interfaces at the default port.
    void ReopenListener();
    // New scan token, the listener, one SCAN from each local address to 255.255.255.255:6666. A source
    // that cannot send is traced and told to the sink, and the others go on; only when none could send
    // does the search fail, with the first source's error.
    void SendScanBroadcast(std::string& scanToken, std::uint32_t listenPort);
    // New scan token and the listener, for a search that goes only where the caller sends it (SendScanTo):
    // no broadcast, so its copies (RepeatScan) send nothing either.
    void OpenScan(std::string& scanToken);
    // The latest scan's SCAN from the listener to address at port 6666; failures are raised.
    void SendScanTo(Ipv4 address);
    // The latest scan's broadcast once more, the same bytes by the same ways, without rebinding: a copy lost
    // on the way costs nothing when another arrives. Failures are traced and told, never raised; nothing
    // is sent while the endpoint is not listening.
    void RepeatScan();
    // New detail token, listener, GET to destination:listenPort, out of link when it is known; beforeSend
    // runs just before the send.
    void SendDetailQuery(std::string& detailToken, const std::string& destination, std::uint32_t listenPort,
                         const std::function<void()>& beforeSend = {}, const Link& link = {});

    // Traces a failed send and tells the sink.
    void Failed(const SendFailure& failure);

  private:
    // A new token for the one in replaced, unlike it and unlike the other live token.
    std::string Renewed(const std::string& replaced) const;
    // Sends the scan request from every source and returns how many sends failed, each traced and told;
    // first keeps the first failure.
    std::size_t SendFromSources(std::optional<SocketError>& first);
    Endpoint& endpoint_;
    model::TraceLog& memo_;
    AddressLister addresses_;
    TokenSource tokens_;
    SendFailureSink failed_;
    const std::string* liveScan_ = nullptr;
    const std::string* liveDetail_ = nullptr;
    // The latest scan, for its repeats: the request, and either the local addresses it leaves from
    // (none: the listener's own broadcast), and whether it was broadcast at all.
    std::string scanRequest_;
    std::vector<std::string> scanSources_;
    bool scanBroadcast_ = false;
};

}  // namespace corvane::net
