#include "protocol/Request.h"

#include "protocol/ControlBytes.h"

namespace corvane::protocol {

std::string BuildRequest(std::string_view token, std::string_view command) {
    std::string request;
    // Five control bytes frame the text: a 17-byte token with SCAN takes 26.
    request.reserve(token.size() + command.size() + 5);
    request += ENQ;
    request += token;
    request += SOH;
    request += command;
    request += STX;
    request += ETX;
    request += EOT;
    return request;
}

RequestLook LookAsRequest(std::string_view datagram) {
    if (!datagram.starts_with(ENQ)) {
        return {};
    }
    const std::size_t command = datagram.find(SOH);
    const std::size_t end = command == std::string_view::npos ? command : datagram.find(STX, command);
    if (end == std::string_view::npos) {
        return {true, std::nullopt};
    }
    return {true, datagram.substr(command + 1, end - command - 1)};
}

}  // namespace corvane::protocol
