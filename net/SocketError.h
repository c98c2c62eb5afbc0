#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::net {

// Every failure of the endpoint, carrying the text the user sees in the error box, and the error number
// behind it where the kernel gave one (0 where none did).
class SocketError : public std::runtime_error {
  public:
    explicit SocketError(const std::string& text, int number = 0)
        : std::runtime_error(text), number_(number) {}

    static SocketError BindInUse() {
        return SocketError("Could not bind socket. Address and port are already in use.", EADDRINUSE);
    }
    bool IsBindInUse() const { return number_ == EADDRINUSE; }
    // "Socket Error # <number>" CR LF <description>
    static SocketError FromErrno(int number, const std::string& description) {
        return SocketError("Socket Error # " + std::to_string(number) + "\r\n" + description, number);
    }
    static SocketError HostNotFound() { return FromErrno(11001, "Host not found."); }
    static SocketError PackageTooBig() { return SocketError("Package Size Too Big."); }
    static SocketError PartialSend() { return SocketError("Not all bytes sent."); }

    int Number() const { return number_; }
    // The kernel could not take the datagram now (its send buffer or a queue is full): not a fault of
    // the destination, and the same send goes through once the kernel has let earlier ones go.
    bool KernelBusy() const { return number_ == EAGAIN || number_ == EWOULDBLOCK || number_ == ENOBUFS; }

  private:
    int number_;
};

// An error text on one line: the error box's line break between the number and the description becomes
// joint ("Socket Error # 101: Network is unreachable.").
inline std::string OneLineError(std::string text, std::string_view joint = ": ") {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + joint.size())) {
        text.replace(at, 2, joint);
    }
    return text;
}

}  // namespace corvane::net
