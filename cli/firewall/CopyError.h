#pragma once
#include <stdexcept>

namespace corvane::cli::firewall {

// The private copy could not be built or loaded, or gave no answer: the message says why, in the tool's
// words.
class CopyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace corvane::cli::firewall
