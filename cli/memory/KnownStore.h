#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/memory/KnownDevices.h"
#include "cli/memory/KnownStoreError.h"
#include "cli/memory/StateOwner.h"

namespace corvane::cli::memory {

// Where corvane-cli keeps what it remembers: $XDG_STATE_HOME/corvane when XDG_STATE_HOME is an absolute
// path, else $HOME/.local/state/corvane; empty when neither is set.
std::string StateFolder(const char* xdgStateHome, const char* home);

// The memory's one file in its folder. The folder is made 0700 and the file 0600; it is replaced whole
// (written to a temporary file, synced, renamed over it) while a lock beside it is held, so two runs at
// once each add to what the other wrote and a reader never sees half a file. Run as root for a user
// (ForeignOwner), it is all done as that user.
class KnownStore {
  public:
    // The owner as ForeignOwner finds it from this process and its environment.
    explicit KnownStore(std::string folder);
    KnownStore(std::string folder, std::optional<StateOwner> owner);

    static constexpr const char* FileName = "known-devices";

    // What the file holds; empty when there is no file yet. A file that cannot be read as the memory is
    // renamed aside (FileName.damaged-TIME) and told in warnings. A file that cannot be read at all is
    // left as it is and told: none.
    std::optional<KnownDevices> Read(std::vector<std::string>& warnings) const;
    // Under the lock: the temporary files of a run killed while writing removed, the file read again,
    // change applied, the bound kept, the file replaced. Returns what was written; throws
    // KnownStoreError when it cannot be written, and when the file cannot be read, which is then left
    // as it is.
    KnownDevices Update(const std::function<void(KnownDevices&)>& change, std::vector<std::string>& warnings);

    std::string Path() const { return folder_ + "/" + FileName; }

  private:
    KnownDevices ReadLocked(std::vector<std::string>& warnings) const;
    void Write(const KnownDevices& devices) const;

    std::string folder_;
    std::optional<StateOwner> owner_;
};

}  // namespace corvane::cli::memory
