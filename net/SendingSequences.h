#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/TraceLog.h"
#include "net/Endpoint.h"
#include "net/HostAddress.h"
#include "net/LocalAddresses.h"
#include "net/ScanSources.h"
#include "net/SocketError.h"

namespace corvane::net {

using AddressLister = std::function<std::vector<std::string>()>;
using TokenSource = std::function<std::string()>;

// A search request that could not leave by one local address while it left by others.
struct SendFailure {
    std::string source;         // the local address, dotted; empty for a send from the listener
    std::string error;          // the endpoint's error text
    std::string destination;    // a search target's address, dotted; empty for a broadcast
    std::string interfaceName;  // the interface a broadcast was to leave by; empty when none was named
};
using InterfaceLister = std::function<std::vector<Ipv4Interface>()>;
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
    // The interface table the listed addresses are named by (GetLocalIPv4Interfaces by default), and the
    // interfaces a search goes out of: with names, those alone.
    void SetInterfaceTable(InterfaceLister table) { table_ = std::move(table); }
    void SearchOnlyOutOf(std::vector<std::string> names) { only_ = std::move(names); }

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
    // New scan token, the listener and the ways out of it (BroadcastWays), for a search whose broadcasts
    // the caller sends one by one (SendBroadcast).
    void OpenScanBroadcast(std::string& scanToken, std::uint32_t listenPort);
    // How many broadcasts one SCAN of the latest search makes: one per interface and subnet, or the
    // listener's own when there is no source; 0 for a search that does not broadcast.
    std::size_t BroadcastWays() const;
    // The latest scan's SCAN out of one way; failures are raised (SocketError::KernelBusy: not now).
    void SendBroadcast(std::size_t way);
    // A failure of SendBroadcast(way) as it is traced and told.
    SendFailure BroadcastFailure(std::size_t way, const SocketError& error) const;
    const std::vector<ScanSource>& Sources() const { return scanSources_; }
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
    InterfaceLister table_;
    std::vector<std::string> only_;
    // The latest scan, for its repeats: the request, and either the local addresses it leaves from
    // (none: the listener's own broadcast), and whether it was broadcast at all.
    std::string scanRequest_;
    std::vector<ScanSource> scanSources_;
    bool scanBroadcast_ = false;
};

}  // namespace corvane::net
