/*
 * Puts the process into a fresh network namespace and switches interfaces on and off there.
 * Entering is tried directly first, then together with a user namespace whose root is the current
 * user, and ends by raising loopback through SetInterfaceUp.
 */
#include "PrivateNetwork.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace corvane::testing {
namespace {

// The text sits in the stream's buffer until close, so a refusal by the kernel shows up only then,
// and the state is checked afterwards.
bool WriteProcFile(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.close();
    return !file.fail();
}

}  // namespace

bool EnterPrivateNetwork(std::string& why) {
    if (unshare(CLONE_NEWNET) != 0) {
        // Both ids are read before unshare, since inside a new user namespace they read as the
        // overflow id until mapped.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            why = std::string("cannot create a network namespace (needs root or user namespaces): ") +
                  std::strerror(errno);
            return false;
        }
        // The order matters: without privileges the kernel accepts gid_map only after setgroups is
        // denied. For user 1000 the map line is "0 1000 1".
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            why = "cannot map the user into the new user namespace";
            return false;
        }
    }
    return SetInterfaceUp("lo", true, why);
}

bool SetInterfaceUp(const std::string& name, bool up, std::string& why) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Zeroed, and filled with at most IFNAMSIZ - 1 characters, so the name stays terminated. The
    // flags are read first so that only IFF_UP changes.
    ifreq request{};
    name.copy(request.ifr_name, IFNAMSIZ - 1);
    bool done = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (done) {
        request.ifr_flags = static_cast<short>(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
        done = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    // The error text is built before close, which may overwrite errno.
    if (!done) {
        why = "cannot bring " + name + (up ? " up: " : " down: ") + std::strerror(errno);
    }
    if (fd >= 0) {
        close(fd);
    }
    return done;
}

}  // namespace corvane::testing
