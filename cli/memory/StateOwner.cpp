#include "cli/memory/StateOwner.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <vector>

#include "cli/memory/KnownStoreError.h"
#include "net/Descriptor.h"

namespace corvane::cli::memory {
namespace {

// The user's passwd entry: its group and home; none when it has none.
struct Account {
    gid_t gid = 0;
    std::string home;
};
std::optional<Account> AccountOf(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return Account{found->pw_gid, found->pw_dir != nullptr ? found->pw_dir : ""};
}

std::optional<uid_t> UserNumber(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    unsigned long value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    if (text == end || error != std::errc() || stop != end || value == 0 ||
        value >= static_cast<unsigned long>(static_cast<uid_t>(-1))) {
        return std::nullopt;
    }
    return static_cast<uid_t>(value);
}

// Whether the open file is one the memory writes, as a run as root would have left it: the lock
// (empty), or the memory or a temporary of it (its text begins with the memory's heading). Any other
// root-owned file may have been moved in by the user, and giving it to them would let them read it.
bool WrittenByTheMemory(int fd, const struct stat& status, const char* name) {
    const std::string base = "known-devices";
    if (name == base + ".lock") {
        return status.st_size == 0;
    }
    const std::size_t length = std::strlen(name);
    const bool temporary =
        length == base.size() + 7 && std::strncmp(name, (base + ".").c_str(), base.size() + 1) == 0;
    if (name != base && !temporary) {
        return false;
    }
    const std::string heading = "corvane-cli known devices ";
    std::string start(heading.size(), '\0');
    return ::pread(fd, start.data(), start.size(), 0) == static_cast<ssize_t>(start.size()) &&
           start == heading;
}

}  // namespace

std::optional<StateOwner> ForeignOwner(const std::string& folder, uid_t euid,
                                       const Environment& environment) {
    if (euid != 0 || folder.empty() || folder.front() != '/') {
        return std::nullopt;
    }
    for (std::string above = folder; above != "/";) {
        const std::size_t slash = above.find_last_of('/');
        above = slash == 0 ? std::string("/") : above.substr(0, slash);
        struct stat status {};
        if (::stat(above.c_str(), &status) == 0) {
            if (status.st_uid == 0) {
                break;
            }
            const std::optional<Account> account = AccountOf(status.st_uid);
            return StateOwner{status.st_uid, account ? account->gid : status.st_gid};
        }
    }
    // sudo and pkexec name the user they run for; the memory is theirs where it is in their home.
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        const std::optional<uid_t> uid = UserNumber(environment(name));
        const std::optional<Account> account = uid ? AccountOf(*uid) : std::nullopt;
        if (account && account->home.size() > 1 && folder.starts_with(account->home + "/")) {
            return StateOwner{*uid, account->gid};
        }
    }
    return std::nullopt;
}

ActingAs::ActingAs(const std::optional<StateOwner>& owner) {
    if (!owner) {
        return;
    }
    gid_ = static_cast<gid_t>(::setfsgid(owner->gid));
    uid_ = static_cast<uid_t>(::setfsuid(owner->uid));
    // setfsuid tells no failure but by what it is afterwards.
    if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != owner->uid ||
        static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) != owner->gid) {
        ::setfsuid(uid_);
        ::setfsgid(gid_);
        throw KnownStoreError("cannot use the memory as user " + std::to_string(owner->uid));
    }
    acting_ = true;
}

ActingAs::~ActingAs() {
    if (acting_) {
        ::setfsuid(uid_);
        ::setfsgid(gid_);
    }
}

void ReturnToOwner(const std::string& folder, const StateOwner& owner) {
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == folder.size()) {
        return;
    }
    const net::Descriptor parent(
        ::open(slash == 0 ? "/" : folder.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (parent.Get() < 0 || ::fstat(parent.Get(), &status) != 0 || status.st_uid != owner.uid) {
        return;
    }
    const net::Descriptor own(
        ::openat(parent.Get(), folder.c_str() + slash + 1, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat ownStatus {};
    if (own.Get() < 0 || ::fstat(own.Get(), &ownStatus) != 0) {
        return;
    }
    DIR* listing = ::fdopendir(::dup(own.Get()));
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, "known-devices", 13) != 0) {
            continue;
        }
        // Each file is checked as it is opened, never by its name alone: a link to another file, or a
        // file the memory did not write, is never given away.
        const net::Descriptor file(
            ::openat(own.Get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat fileStatus {};
        if (file.Get() >= 0 && ::fstat(file.Get(), &fileStatus) == 0 && S_ISREG(fileStatus.st_mode) &&
            fileStatus.st_uid == 0 && fileStatus.st_nlink == 1 &&
            WrittenByTheMemory(file.Get(), fileStatus, entry->d_name) &&
            ::fchown(file.Get(), owner.uid, owner.gid) != 0) {
            break;  // what stays root's is told when it is read as owner
        }
    }
    ::closedir(listing);
    if (ownStatus.st_uid == 0 && ::fchown(own.Get(), owner.uid, owner.gid) != 0) {
        return;  // told when it is used as owner
    }
}

}  // namespace corvane::cli::memory
