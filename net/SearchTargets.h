#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/HostAddress.h"

namespace corvane::net {

// Where a search goes beside the broadcast out of every interface, for devices behind a router: an IPv4
// address, a host name (looked up when read), a subnet's broadcast address, or a range written as a
// prefix ("192.168.2.0/24"), which is swept address by address.
struct SearchTarget {
    std::string typed;            // as the user wrote it
    std::vector<Ipv4> addresses;  // the one address, or every host address of a range
    bool range = false;
};

// The most addresses one search sends to, all its targets together: a /20.
constexpr std::size_t MaxSearchAddresses = 4096;

// Why a target was refused. Each front end words it in its own language.
struct TargetProblem {
    enum class Kind {
        Malformed,     // neither an address, a name nor a range; a range's prefix length is not 0 to 32
        NotLookedUp,   // a host name that names no IPv4 host
        TooWide,       // more than MaxSearchAddresses addresses
        ThisComputer,  // leads to this computer, where no device answers (see ThisComputerAddress)
    };
    Kind kind = Kind::Malformed;
    std::string typed;            // the target it is about; for TooWide over several, all of them
    std::uint64_t addresses = 0;  // for TooWide: how many it holds
    Ipv4 address;                 // for ThisComputer: the first address of it that leads there
};

class TargetRefused : public std::invalid_argument {
  public:
    explicit TargetRefused(TargetProblem problem);
    const TargetProblem& Problem() const { return problem_; }

  private:
    TargetProblem problem_;
};

// The words of corvane-cli, in English: "nas.lan could not be looked up".
std::string DescribeInEnglish(const TargetProblem& problem);
// The same words after the target: "could not be looked up".
std::string ReasonInEnglish(const TargetProblem& problem);

// A host name's first IPv4 address, or none; tests stand their own in for the system's resolver.
using HostLookup = std::function<std::optional<Ipv4>(const std::string& name)>;
std::optional<Ipv4> LookUpHost(const std::string& name);

// Targets as a line of the window's field: separated by spaces, commas or semicolons.
std::vector<std::string> SplitTargets(std::string_view line);

// Reads each typed target, looking host names up; throws TargetRefused for the first one that cannot
// be searched, and when all of them together hold more than MaxSearchAddresses addresses. An address
// named twice stays in each target that holds it; a search sends to it once.
std::vector<SearchTarget> ReadTargets(const std::vector<std::string>& typed,
                                      const HostLookup& lookup = LookUpHost);

// The first address of target that leads to this computer rather than to a device: the loopback
// (127.0.0.0/8), and "this network" (0.0.0.0/8), which Linux delivers to this computer. No device answers
// there, and a search of this computer's own holds port 6666 there. Whatever the target was typed as: a
// range, a host name such as localhost.
std::optional<Ipv4> ThisComputerAddress(const SearchTarget& target);
// The problem of the first of targets that leads to this computer: what the window refuses of what
// ReadTargets read, as corvane-cli refuses each target that ThisComputerAddress finds.
std::optional<TargetProblem> LeadsToThisComputer(const std::vector<SearchTarget>& targets);

}  // namespace corvane::net
