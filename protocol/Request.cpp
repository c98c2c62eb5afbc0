/*
 * Joins a token and a command, both copied as given, into one request datagram.
 */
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

}  // namespace corvane::protocol
