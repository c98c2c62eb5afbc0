#include "app/SingleInstance.h"

#include <QSocketNotifier>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace corvane::app {
namespace {

constexpr char Acknowledged = 'R';

std::runtime_error Failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

sockaddr_un SocketAddress(const QString& folder) {
    const QByteArray path = (folder + QStringLiteral("/corvane.socket")).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        throw std::runtime_error("runtime folder path too long for a local socket: " + path.toStdString());
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return address;
}

// Waits up to timeout for fd to become readable; false on timeout or error.
bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
    pollfd watched{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Connects to the first Corvane and waits for its acknowledgement. The first one may hold the lock a
// moment before it listens, so a refused or missing socket is tried again until the deadline.
bool AskToRaise(const sockaddr_un& address, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    while (true) {
        const net::Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!connection.Valid()) {
            throw Failure("cannot make a local socket");
        }
        const int fd = connection.Get();
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            char reply = 0;
            return WaitReadable(fd, std::max(left, std::chrono::milliseconds(0))) &&
                   ::read(fd, &reply, 1) == 1 && reply == Acknowledged;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

SingleInstance::SingleInstance(QString folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    delete notifier_;
    if (listen_.Valid()) {
        // Only the lock holder made the socket, and it still holds the lock here: the lock is the
        // last to close.
        ::unlink(socketPath_.c_str());
    }
}

QString SingleInstance::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Outcome SingleInstance::Claim(std::chrono::milliseconds wait) {
    const sockaddr_un address = SocketAddress(folder_);
    const QByteArray lockPath = (folder_ + QStringLiteral("/corvane.lock")).toLocal8Bit();
    net::Descriptor lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.Valid()) {
        throw Failure("cannot open " + lockPath.toStdString());
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            throw Failure("cannot lock " + lockPath.toStdString());
        }
        lock.Reset();
        return AskToRaise(address, wait) ? Outcome::HandedOver : Outcome::NoAnswer;
    }

    // A socket left behind by a Corvane that was killed belongs to nobody now.
    socketPath_ = address.sun_path;
    ::unlink(address.sun_path);
    net::Descriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listening.Valid() ||
        ::bind(listening.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listening.Get(), 8) != 0) {
        // Both close as this throws: an unbound socket always reads as ready, so watched it would spin,
        // and a lock held without a socket would leave every later start waiting for an answer that
        // cannot come.
        throw Failure(std::string("cannot listen on ") + address.sun_path);
    }
    lock_ = std::move(lock);
    listen_ = std::move(listening);
    return Outcome::First;
}

void SingleInstance::Listen() {
    if (!listen_.Valid() || notifier_ != nullptr) {
        return;
    }
    notifier_ = new QSocketNotifier(listen_.Get(), QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::AcceptRequests);
}

void SingleInstance::AcceptRequests() {
    while (true) {
        const net::Descriptor connection(
            ::accept4(listen_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.Valid()) {
            return;
        }
        // The connection is the request; the reply tells the other start that it was heard.
        [[maybe_unused]] const ssize_t sent = ::send(connection.Get(), &Acknowledged, 1, MSG_NOSIGNAL);
        emit RaiseRequested();
    }
}

}  // namespace corvane::app
