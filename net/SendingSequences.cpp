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
    scanSources_.clear();
    for (const std::string& address : addresses) {
        scanSources_.push_back(address);
        memo_.Add(address);
    }
    endpoint_.AddBinding("", ToPort(listenPort));
    endpoint_.Activate();
}

void SendingSequences::ReopenListener() {
    endpoint_.Deactivate();
    endpoint_.DropBindings();
    endpoint_.Activate();
}

void SendingSequences::SendScanBroadcast(std::string& scanToken, std::uint32_t listenPort) {
    // The token is renewed before rebinding, so a late reply to the previous scan no longer matches.
    scanToken = tokens_();
    scanRequest_.clear();
    scanBroadcast_ = false;
    BindLocalInterfaces(listenPort);
    scanRequest_ = protocol::BuildRequest(scanToken, protocol::CommandScan);
    scanBroadcast_ = true;
    if (scanSources_.empty()) {
        endpoint_.Send(scanRequest_, BroadcastAddress, protocol::ProtocolPort);
        return;
    }
    std::optional<SocketError> first;
    if (SendFromSources(first) == scanSources_.size()) {
        throw *first;
    }
}

void SendingSequences::OpenScan(std::string& scanToken) {
    scanToken = tokens_();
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
        endpoint_.Send(scanRequest_, BroadcastAddress, protocol::ProtocolPort);
    } catch (const SocketError& error) {
        Failed({"", error.what(), {}});
    }
}

// Always to port 6666, whatever the listening port.
std::size_t SendingSequences::SendFromSources(std::optional<SocketError>& first) {
    std::size_t failures = 0;
    for (const std::string& source : scanSources_) {
        try {
            endpoint_.SendFromAddress(source, scanRequest_, BroadcastAddress, protocol::ProtocolPort);
        } catch (const SocketError& error) {
            if (!first) {
                first = error;
            }
            ++failures;
            Failed({source, error.what(), {}});
        }
    }
    return failures;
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

void SendingSequences::Failed(const SendFailure& failure) {
    memo_.Add("Send failed " +
              (failure.destination.empty()
                   ? "from " + (failure.source.empty() ? std::string("0.0.0.0") : failure.source)
                   : "to " + failure.destination) +
              ": " + OneLineError(failure.error, " "));
    if (failed_) {
        failed_(failure);
    }
}

}  // namespace corvane::net
