#include "cli/memory/KnownStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "cli/memory/KnownText.h"
#include "net/Descriptor.h"

namespace corvane::cli::memory {
namespace {

using net::Descriptor;

std::string Reason() {
    return std::strerror(errno);
}

// The folder and any parent that is missing, each 0700 as the state folders of the desktop are; a
// folder of ours (of user) made wider by hand is narrowed again, as it holds what others on the machine
// need not see.
void MakeFolder(const std::string& folder, uid_t user) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            throw KnownStoreError("cannot make the folder " + part + ": " + Reason());
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw KnownStoreError("cannot use the folder " + folder + ": " + Reason());
    }
    if (!S_ISDIR(status.st_mode)) {
        throw KnownStoreError("cannot use the folder " + folder + ": it is not a folder");
    }
    if (status.st_uid == user && (status.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        throw KnownStoreError("cannot make the folder " + folder + " private: " + Reason());
    }
}

Descriptor Lock(const std::string& folder) {
    const std::string path = folder + "/" + KnownStore::FileName + ".lock";
    Descriptor lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0) {
        throw KnownStoreError("cannot lock " + path + ": " + Reason());
    }
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw KnownStoreError("cannot lock " + path + ": " + Reason());
        }
    }
    return lock;
}

// A file that is there but cannot be read: never replaced by what is derived from it.
class Unreadable : public KnownStoreError {
  public:
    using KnownStoreError::KnownStoreError;
};

// The file's bytes; none when there is no file. Throws Unreadable with the reason when it is there but
// cannot be read.
std::optional<std::string> Contents(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw Unreadable("cannot read " + path + ": " + Reason());
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw Unreadable("cannot read " + path + ": " + Reason());
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// A name beside path for a damaged file, which no earlier one has taken.
std::string AsideName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    for (int n = 1; ::access(name.c_str(), F_OK) == 0; ++n) {
        name = base + "." + std::to_string(n);
    }
    return name;
}

// Whether name is one of the temporary files that Write makes beside the file (mkostemp's six letters).
bool IsTemporary(const char* name) {
    const std::string prefix = std::string(KnownStore::FileName) + ".";
    const std::size_t length = std::strlen(name);
    if (length != prefix.size() + 6 || std::strncmp(name, prefix.c_str(), prefix.size()) != 0) {
        return false;
    }
    for (const char* letter = name + prefix.size(); *letter != '\0'; ++letter) {
        if (std::isalnum(static_cast<unsigned char>(*letter)) == 0) {
            return false;
        }
    }
    return true;
}

// Removes what a run killed while it wrote left behind; called under the lock, when no run writes.
void RemoveTemporaries(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (IsTemporary(entry->d_name)) {
            (void)::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

void WriteAll(int fd, const std::string& text, const std::string& path) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            throw KnownStoreError("cannot write " + path + ": " + Reason());
        }
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace

std::string StateFolder(const char* xdgStateHome, const char* home) {
    // The desktop's rule: a relative XDG_STATE_HOME is not valid and is ignored.
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
        return std::string(xdgStateHome) + "/corvane";
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/corvane";
    }
    return {};
}

KnownStore::KnownStore(std::string folder)
    : KnownStore(folder,
                 ForeignOwner(folder, ::geteuid(), [](const char* name) { return std::getenv(name); })) {}

KnownStore::KnownStore(std::string folder, std::optional<StateOwner> owner)
    : folder_(std::move(folder)), owner_(owner) {}

std::optional<KnownDevices> KnownStore::Read(std::vector<std::string>& warnings) const {
    if (owner_) {
        ReturnToOwner(folder_, *owner_);
    }
    try {
        const ActingAs acting(owner_);
        struct stat status {};
        if (::stat(Path().c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            return KnownDevices();
        }
        try {
            // Setting a damaged file aside is a change, made under the lock like any other.
            const Descriptor lock = Lock(folder_);
            return ReadLocked(warnings);
        } catch (const Unreadable&) {
            throw;
        } catch (const KnownStoreError&) {
            // A folder that only cannot be locked (read-only) is still read.
            try {
                return KnownDevices(ReadKnownText(Contents(Path()).value_or(std::string())));
            } catch (const KnownTextError& error) {
                warnings.push_back(Path() + " is damaged (" + error.what() + ") and cannot be set aside");
                return KnownDevices();
            }
        }
    } catch (const KnownStoreError& error) {
        warnings.push_back(std::string(error.what()) + "; it is left as it is, and nothing is written to it");
        return std::nullopt;
    }
}

KnownDevices KnownStore::Update(const std::function<void(KnownDevices&)>& change,
                                std::vector<std::string>& warnings) {
    if (folder_.empty() || folder_.front() != '/') {
        throw KnownStoreError("neither XDG_STATE_HOME nor HOME names a folder to remember devices in");
    }
    if (owner_) {
        ReturnToOwner(folder_, *owner_);
    }
    const ActingAs acting(owner_);
    MakeFolder(folder_, owner_ ? owner_->uid : ::geteuid());
    const Descriptor lock = Lock(folder_);
    RemoveTemporaries(folder_);
    KnownDevices devices = ReadLocked(warnings);
    change(devices);
    devices.Trim();
    Write(devices);
    return devices;
}

KnownDevices KnownStore::ReadLocked(std::vector<std::string>& warnings) const {
    const std::string path = Path();
    // A file that cannot be read throws: what would replace it was never read from it.
    const std::optional<std::string> text = Contents(path);
    if (!text) {
        return {};
    }
    try {
        return KnownDevices(ReadKnownText(*text));
    } catch (const KnownTextError& error) {
        const std::string aside = AsideName(path);
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            throw KnownStoreError(path + " is damaged (" + error.what() +
                                  ") and cannot be set aside: " + Reason());
        }
        warnings.push_back(path + " was damaged (" + error.what() + "); it is kept as " + aside +
                           " and corvane-cli starts a new one");
        return {};
    }
}

void KnownStore::Write(const KnownDevices& devices) const {
    const std::string path = Path();
    std::string temporary = path + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        throw KnownStoreError("cannot write " + path + ": " + Reason());
    }
    try {
        if (::fchmod(file.Get(), 0600) != 0) {
            throw KnownStoreError("cannot write " + path + ": " + Reason());
        }
        WriteAll(file.Get(), WriteKnownText(devices.Entries()), path);
        if (::fsync(file.Get()) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
            throw KnownStoreError("cannot write " + path + ": " + Reason());
        }
    } catch (const KnownStoreError&) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename itself lasts once the folder is synced.
    const Descriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) {
        ::fsync(folder.Get());
    }
}

}  // namespace corvane::cli::memory
