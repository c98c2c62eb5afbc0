/*
 * Sorts a received datagram into a request kind, takes the token out of a SCAN or GET, and gives
 * the simulator's log its text forms of kinds and raw bytes.
 */
#include "Requests.h"

#include <cstdio>

#include "protocol/ControlBytes.h"

namespace devsim {

using namespace corvane::protocol;

Request ParseRequest(const std::string& datagram) {
    if (datagram.empty()) {
        return {RequestKind::Empty, {}};
    }
    if (datagram[0] == ACK) {
        return {RequestKind::Reply, {}};
    }
    // With a 17-byte token the command starts at 19. The length check below guarantees room for
    // the three closing bytes, so the subtraction for the command's length cannot wrap: a SCAN of
    // 26 bytes gives 26 - 19 - 3 = 4.
    const std::size_t commandAt = 1 + TokenLength + 1;
    if (datagram[0] != ENQ || datagram.size() < commandAt + 3 || datagram[commandAt - 1] != SOH) {
        return {RequestKind::Other, {}};
    }
    const std::string tail = std::string{STX} + ETX + EOT;
    const std::string command = datagram.substr(commandAt, datagram.size() - commandAt - tail.size());
    if (datagram.compare(datagram.size() - tail.size(), tail.size(), tail) != 0) {
        return {RequestKind::Other, {}};
    }
    const std::string token = datagram.substr(1, TokenLength);
    if (command == CommandScan) {
        return {RequestKind::Scan, token};
    }
    if (command == CommandGet) {
        return {RequestKind::Get, token};
    }
    return {RequestKind::Other, {}};
}

const char* KindName(RequestKind kind) {
    switch (kind) {
        case RequestKind::Scan:
            return "SCAN";
        case RequestKind::Get:
            return "GET";
        case RequestKind::Empty:
            return "EMPTY";
        case RequestKind::Reply:
            return "REPLY";
        case RequestKind::Other:
            break;
    }
    return "OTHER";
}

std::string Escaped(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // A backslash is escaped too, as \x5C, so a \x in the log always marks an escaped byte.
        if (value >= 32 && value <= 126 && byte != '\\') {
            text += byte;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", value);
            text += escape;
        }
    }
    return text;
}

}  // namespace devsim
