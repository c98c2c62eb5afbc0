#pragma once

#include <stdexcept>

namespace corvane::cli::memory {

// Why the memory could not be written, with the path: "cannot write /x/known-devices: Read-only file system".
class KnownStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace corvane::cli::memory
