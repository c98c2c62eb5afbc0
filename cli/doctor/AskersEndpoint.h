#pragma once

#include "cli/firewall/SocketOwner.h"
#include "net/UdpEndpoint.h"

namespace corvane::cli::doctor {

// The live search's endpoint, whose sockets belong to the user doctor judges for: rules on a socket's
// owner then treat the search's requests and answers as they treat that user's scan, and as the
// private copy's. Each activation opens its sockets as owner; throws net::SocketError when it cannot.
class AskersEndpoint : public net::UdpEndpoint {
  public:
    explicit AskersEndpoint(firewall::SocketOwner owner) : owner_(owner) {}

    void Activate() override;

  private:
    firewall::SocketOwner owner_;
};

}  // namespace corvane::cli::doctor
