#pragma once
// Whose sockets doctor opens: rules on a socket's owner (`meta skuid`, `-m owner`) see the user who
// asked, not the root that sudo or pkexec made of them.
#include <sys/types.h>

namespace corvane::cli::firewall {

struct SocketOwner {
    uid_t uid = 0;
    gid_t gid = 0;
};

// While it lives, the sockets this thread opens belong to owner. A new socket takes the thread's
// filesystem uid and gid, which setfsuid and setfsgid change for this thread alone, and which leave
// the thread root's powers over the network (a receive buffer beyond the limit).
class OpeningAs {
  public:
    explicit OpeningAs(SocketOwner owner);
    ~OpeningAs();
    OpeningAs(const OpeningAs&) = delete;
    OpeningAs& operator=(const OpeningAs&) = delete;

    // False when the thread's ids could not become owner's (not root): its sockets are then its own.
    bool Held() const { return held_; }

  private:
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool held_ = false;
};

}  // namespace corvane::cli::firewall
