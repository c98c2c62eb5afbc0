#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/memory/KnownDevices.h"

namespace corvane::cli::memory {

// Where corvane-cli keeps what it remembers: $XDG_STATE_HOME/corvane when XDG_STATE_HOME is an absolute
// path, else $HOME/.local/state/corvane; empty when neither is set.
std::string StateFolder(const char* xdgStateHome, const char* home);

// Why the memory could not be written, with the path: "cannot write /x/known-devices: Read-only file system".
class KnownStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The memory's one file in its folder. The folder is made 0700 and the file 0600; it is replaced whole
// (written to a temporary file, synced, renamed over it) while a lock beside it is held, so two runs at
// once each add to what the other wrote and a reader never sees half a file.
class KnownStore {
  public:
    explicit KnownStore(std::string folder);

    static constexpr const char* FileName = "known-devices";

    // What the file holds; none when there is no file yet. A file that cannot be read as the memory is
    // renamed aside (FileName.damaged-TIME) and told in warnings, as is a file that cannot be read at all.
    KnownDevices Read(std::vector<std::string>& warnings) const;
    // Under the lock: the file read again, change applied, the bound kept, the file replaced. Returns
    // what was written; throws KnownStoreError when it cannot be written.
    KnownDevices Update(const std::function<void(KnownDevices&)>& change, std::vector<std::string>& warnings);

    std::string Path() const { return folder_ + "/" + FileName; }

  private:
    KnownDevices ReadLocked(std::vector<std::string>& warnings) const;
    void Write(const KnownDevices& devices) const;

    std::string folder_;
};

}  // namespace corvane::cli::memory
