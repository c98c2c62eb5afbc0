#pragma once

#include <cerrno>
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
        SocketError error("Socket Error # " + std::to_string(number) + "\r\n" + description);
        error.number_ = number;
        return error;
    }
    // The errno the failure came from; 0 when it came from none.
    int Number() const { return number_; }
    // The kernel could not take the datagram now (its send buffer or a queue is full): not a fault of
    // the destination, and the same send goes through once the kernel has let earlier ones go.
    bool KernelBusy() const { return number_ == EAGAIN || number_ == EWOULDBLOCK || number_ == ENOBUFS; }
    static SocketError HostNotFound() { return FromErrno(11001, "Host not found."); }
    static SocketError PackageTooBig() { return SocketError("Package Size Too Big."); }
    static SocketError PartialSend() { return SocketError("Not all bytes sent."); }

  private:
    int number_ = 0;
};

}  // namespace corvane::net
