#pragma once

#include <string>

namespace devsim {

enum class RequestKind { Scan, Get, Empty, Reply, Other };

struct Request {
    RequestKind kind = RequestKind::Other;
    std::string token;  // the 17 bytes after ENQ; empty unless kind is Scan or Get
};

// A request is exactly ENQ, 17 token bytes, SOH, "SCAN" or "GET", STX, ETX, EOT; a device ignores
// anything else.
Request ParseRequest(const std::string& datagram);

// "SCAN", "GET", "EMPTY", "REPLY" (starts with ACK) or "OTHER", as the log shows it.
const char* KindName(RequestKind kind);

// Printable ASCII as it is, every other byte as \xNN, so one datagram stays on one log line.
std::string Escaped(const std::string& bytes);

}  // namespace devsim
