#include "cli/doctor/AskersEndpoint.h"

#include <string>

#include "net/SocketError.h"

namespace corvane::cli::doctor {

void AskersEndpoint::Activate() {
    const firewall::OpeningAs asOwner(owner_);
    if (!asOwner.Held()) {
        throw net::SocketError("cannot open the search's socket as uid " + std::to_string(owner_.uid) +
                               ", gid " + std::to_string(owner_.gid));
    }
    net::UdpEndpoint::Activate();
}

}  // namespace corvane::cli::doctor
