#include "cli/firewall/SocketOwner.h"

#include <sys/fsuid.h>

#include <cerrno>

namespace corvane::cli::firewall {

OpeningAs::OpeningAs(SocketOwner owner) {
    const int saved = errno;
    gid_ = static_cast<gid_t>(setfsgid(owner.gid));
    uid_ = static_cast<uid_t>(setfsuid(owner.uid));
    // setfsuid tells no failure but by what the ids are afterwards.
    held_ = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == owner.uid &&
            static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))) == owner.gid;
    errno = saved;
}

OpeningAs::~OpeningAs() {
    const int saved = errno;
    setfsuid(uid_);
    setfsgid(gid_);
    errno = saved;
}

}  // namespace corvane::cli::firewall
