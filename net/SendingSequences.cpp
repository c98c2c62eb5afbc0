#include "net/SendingSequences.h"

#include <optional>
#include <utility>

#include "net/HostAddress.h"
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
      tokens_(tokens ? std::move(tokens) : TokenSource([] { return protocol::MakeToken(); })),
      table_(&GetLocalIPv4Interfaces) {}

std::string SendingSequences::Renewed(const std::string& replaced) const {
    const std::string* other = &replaced == liveScan_     ? liveDetail_
                               : &replaced == liveDetail_ ? liveScan_
                                                          : nullptr;
    return protocol::TokenUnlike(tokens_(), replaced, other != nullptr ? *other : replaced);
}

void SendingSequences::BindLocalInterfaces(std::uint32_t listenPort) {
    endpoint_.Deactivate();
    const std::vector<std::string> addresses = addresses_();
    endpoint_.DropBindings();
    memo_.Clear();
    for (const std::string& address : addresses) {
        memo_.Add(address);
    }
    // One broadcast per interface and subnet: a second address on the same subnet would only ask the
    // same devices again, and an address two interfaces hold is searched out of each.
    scanSources_ = ScanSourcesFor(addresses, table_ ? table_() : std::vector<Ipv4Interface>(), only_);
    endpoint_.AddBinding("", ToPort(listenPort));
    endpoint_.Activate();
}

void SendingSequences::ReopenListener() {
    endpoint_.Deactivate();
    // Per-interface bindings from a scan would otherwise be opened again; with none left, Activate
    // adds the all-interfaces one.
    endpoint_.DropBindings();
    endpoint_.Activate();
}

void SendingSequences::OpenScanBroadcast(std::string& scanToken, std::uint32_t listenPort) {
    // The token is renewed before rebinding, so a late reply to the previous scan no longer matches.
    scanToken = Renewed(scanToken);
    scanRequest_.clear();
    scanBroadcast_ = false;
    BindLocalInterfaces(listenPort);
    scanRequest_ = protocol::BuildRequest(scanToken, protocol::CommandScan);
    scanBroadcast_ = true;
}

void SendingSequences::SendScanBroadcast(std::string& scanToken, std::uint32_t listenPort) {
    OpenScanBroadcast(scanToken, listenPort);
    if (scanSources_.empty()) {
        SendBroadcast(0);
        return;
    }
    std::optional<SocketError> first;
    if (SendFromSources(first) == scanSources_.size()) {
        throw *first;
    }
}

std::size_t SendingSequences::BroadcastWays() const {
    if (!scanBroadcast_) {
        return 0;
    }
    return scanSources_.empty() ? 1 : scanSources_.size();
}

// Always to port 6666, whatever the listening port.
void SendingSequences::SendBroadcast(std::size_t way) {
    if (scanSources_.empty()) {
        endpoint_.Send(scanRequest_, BroadcastAddress, protocol::ProtocolPort);
        return;
    }
    const ScanSource& source = scanSources_.at(way);
    endpoint_.SendFromAddress(source.address, scanRequest_, BroadcastAddress, protocol::ProtocolPort,
                              source.ifindex);
}

SendFailure SendingSequences::BroadcastFailure(std::size_t way, const SocketError& error) const {
    if (way >= scanSources_.size()) {
        return {"", error.what(), {}, {}};
    }
    return {scanSources_[way].address, error.what(), {}, scanSources_[way].interfaceName};
}

void SendingSequences::OpenScan(std::string& scanToken) {
    scanToken = Renewed(scanToken);
    scanRequest_.clear();
    scanSources_.clear();
    scanBroadcast_ = false;
    ReopenListener();
    scanRequest_ = protocol::BuildRequest(scanToken, protocol::CommandScan);
}

void SendingSequences::SendScanTo(Ipv4 address) {
    endpoint_.Send(scanRequest_, DottedText(address), protocol::ProtocolPort);
}

void SendingSequences::RepeatScan() {
    if (!scanBroadcast_ || scanRequest_.empty() || !endpoint_.Active()) {
        return;
    }
    if (!scanSources_.empty()) {
        std::optional<SocketError> first;
        SendFromSources(first);
        return;
    }
    try {
        SendBroadcast(0);
    } catch (const SocketError& error) {
        Failed(BroadcastFailure(0, error));
    }
}

std::size_t SendingSequences::SendFromSources(std::optional<SocketError>& first) {
    std::size_t failures = 0;
    for (std::size_t way = 0; way < scanSources_.size(); ++way) {
        try {
            SendBroadcast(way);
        } catch (const SocketError& error) {
            if (!first) {
                first = error;
            }
            ++failures;
            Failed(BroadcastFailure(way, error));
        }
    }
    return failures;
}

void SendingSequences::SendDetailQuery(std::string& detailToken, const std::string& destination,
                                       std::uint32_t listenPort, const std::function<void()>& beforeSend,
                                       const Link& link) {
    detailToken = Renewed(detailToken);
    ReopenListener();
    const std::string request = protocol::BuildRequest(detailToken, protocol::CommandGet);
    if (beforeSend) {
        beforeSend();
    }
    if (link.Known()) {
        endpoint_.SendOnLink(link, request, destination, ToPort(listenPort));
    } else {
        endpoint_.Send(request, destination, ToPort(listenPort));
    }
}

void SendingSequences::Failed(const SendFailure& failure) {
    const std::string by = failure.interfaceName.empty() ? std::string() : " (" + failure.interfaceName + ")";
    memo_.Add("Send failed " +
              (failure.destination.empty()
                   ? "from " + (failure.source.empty() ? std::string("0.0.0.0") : failure.source) + by
                   : "to " + failure.destination) +
              ": " + OneLineError(failure.error, " "));
    if (failed_) {
        failed_(failure);
    }
}

}  // namespace corvane::net
