#include "cli/output/OutputWrite.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "net/Descriptor.h"

namespace corvane::cli {
namespace {

// Another open file of fd's pipe, FIFO or terminal, on which writes never block; -1 for any other kind.
int NonBlockingTwin(int fd, const struct stat& status) {
    if (!S_ISFIFO(status.st_mode) && !(S_ISCHR(status.st_mode) && ::isatty(fd) == 1)) {
        return -1;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Waits until fd takes more, or until the stop; false for the stop. A stop asked for while fd has room
// does not keep the bytes back: only a write that would wait gives way.
bool RoomOrStop(int fd, int stop) {
    pollfd waits[2] = {{fd, POLLOUT, 0}, {stop, POLLIN, 0}};
    while (::poll(waits, 2, -1) < 0) {
        if (errno != EINTR) {
            return true;  // the write that follows tells what is wrong
        }
    }
    return waits[0].revents != 0 || waits[1].revents == 0;
}

WriteOutcome WriteBlocking(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return {wrote < 0 ? errno : EIO, false};
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

// Writes through twin, a descriptor of fd's output that never blocks, or through fd itself when twin is -1;
// socket tells that fd is a socket, which has no need of a twin.
WriteOutcome WriteGivingWay(int fd, int twin, bool socket, std::string_view bytes, int stop) {
    while (!bytes.empty()) {
        ssize_t wrote = 0;
        if (socket) {
            wrote = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
        } else if (twin >= 0) {
            wrote = ::write(twin, bytes.data(), bytes.size());
        } else if (RoomOrStop(fd, stop)) {
            wrote = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
        } else {
            return {0, true};
        }
        if (wrote > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
            continue;
        }
        // No room now, or a signal that came during a blocking write: wait for room or for the stop.
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if ((socket || twin >= 0) && !RoomOrStop(fd, stop)) {
                return {0, true};
            }
            continue;
        }
        return {wrote < 0 ? errno : EIO, false};
    }
    return {};
}

}  // namespace

WriteOutcome WriteAll(int fd, std::string_view bytes, int stop) {
    struct stat status {};
    if (stop < 0 || ::fstat(fd, &status) != 0) {
        return WriteBlocking(fd, bytes);
    }
    const bool socket = S_ISSOCK(status.st_mode);
    const net::Descriptor twin(socket ? -1 : NonBlockingTwin(fd, status));
    return WriteGivingWay(fd, twin.Get(), socket, bytes, stop);
}

}  // namespace corvane::cli
