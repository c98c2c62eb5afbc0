#pragma once

#include <stdexcept>
#include <string>

namespace corvane::net {

// Every failure of the endpoint, carrying the text the user sees in the error box.
class SocketError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;

    static SocketError BindInUse() {
        return SocketError("Could not bind socket. Address and port are already in use.");
    }
    bool IsBindInUse() const { return std::string(what()) == BindInUse().what(); }
    // "Socket Error # <number>" CR LF <description>
    static SocketError FromErrno(int number, const std::string& description) {
        return SocketError("Socket Error # " + std::to_string(number) + "\r\n" + description);
    }
    static SocketError HostNotFound() { return FromErrno(11001, "Host not found."); }
    static SocketError PackageTooBig() { return SocketError("Package Size Too Big."); }
    static SocketError PartialSend() { return SocketError("Not all bytes sent."); }
};

}  // namespace corvane::net
