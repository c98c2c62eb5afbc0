#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace corvane::cli::memory {

// A user the memory's files belong to.
struct StateOwner {
    uid_t uid = 0;
    gid_t gid = 0;

    bool operator==(const StateOwner&) const = default;
};

// An environment variable's value, or null (std::getenv, or a table in tests).
using Environment = std::function<const char*(const char* name)>;

// Whom the memory in folder belongs to when corvane-cli runs as root (euid 0) for a user: the owner of
// the nearest folder above it that exists (the user's state folder, or home) when that is not root; else
// the user that sudo or pkexec ran it for (SUDO_UID, PKEXEC_UID) when folder lies in that user's home.
// None when corvane-cli is not root, or the memory is root's own.
std::optional<StateOwner> ForeignOwner(const std::string& folder, uid_t euid, const Environment& environment);

// While it lives, the file system is used as owner (setfsuid, setfsgid: this thread only, without root's
// powers over files), so that what is made belongs to owner and a user's folder cannot lead root's
// writes elsewhere. Nothing happens without an owner.
class ActingAs {
  public:
    explicit ActingAs(const std::optional<StateOwner>& owner);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

  private:
    bool acting_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// Gives owner back the memory's folder and files that an earlier run as root left owned by root, when
// the folder above the memory's belongs to owner: the files first, then the folder, so that owner can
// move nothing in between.
void ReturnToOwner(const std::string& folder, const StateOwner& owner);

}  // namespace corvane::cli::memory
