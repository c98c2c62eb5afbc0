#pragma once
// Whom doctor judges the rules for: the user who asked for it. sudo and pkexec run it as root but say
// who called them; rules on a socket's owner must see that user's requests, not root's.
#include <QString>

#include <sys/types.h>

#include "cli/firewall/SocketOwner.h"

namespace corvane::cli::firewall {

struct Asker {
    uid_t uid = 0;
    gid_t gid = 0;
    QString name;     // the account's name; empty when the system knows none
    QString through;  // "sudo" or "pkexec"; empty when doctor runs as that user itself
    QString ignored;  // a variable that was set but could not be read, told beside the verdict

    // "alice (uid 1000, gid 1000), who ran doctor through sudo"
    QString Text() const;
    // The owner of the sockets that make the asker's requests.
    SocketOwner Sockets() const { return {uid, gid}; }
};

// The asker from doctor's effective uid and the variables sudo and pkexec set (each null when unset).
// Only root's doctor can be someone else's: for another user the variables say nothing.
Asker AskerOf(uid_t euid, gid_t egid, const char* sudoUid, const char* sudoGid, const char* pkexecUid);
// From this process and its environment.
Asker CurrentAsker();

}  // namespace corvane::cli::firewall
