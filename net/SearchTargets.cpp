#include "net/SearchTargets.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "net/Ipv4Subnet.h"
#include "net/SocketError.h"

namespace corvane::net {
namespace {

constexpr Ipv4Subnet Loopback{Ipv4::Loopback(), 8};
constexpr Ipv4Subnet ThisNetwork{Ipv4::Any(), 8};

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// A text of digits and dots is meant as an address, so a wrong one is malformed rather than looked up.
bool LooksLikeAddress(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

TargetRefused Refused(TargetProblem::Kind kind, const std::string& typed, std::uint64_t addresses = 0) {
    return TargetRefused({kind, typed, addresses, {}});
}

SearchTarget ReadRange(const std::string& typed, std::size_t slash) {
    const std::string_view text(typed);
    const std::optional<Ipv4> start = ParseDottedQuad(text.substr(0, slash));
    const std::string_view digits = text.substr(slash + 1);
    int prefix = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
    if (!start || digits.empty() || digits.size() > 2 || error != std::errc() ||
        end != digits.data() + digits.size() || prefix < 0 || prefix > 32) {
        throw Refused(TargetProblem::Kind::Malformed, typed);
    }
    const Ipv4Subnet subnet{*start, prefix};
    if (subnet.HostCount() > MaxSearchAddresses) {
        throw Refused(TargetProblem::Kind::TooWide, typed, subnet.HostCount());
    }
    SearchTarget target{typed, {}, true};
    for (std::uint64_t index = 0; index < subnet.HostCount(); ++index) {
        target.addresses.push_back(subnet.FirstHost() + static_cast<std::uint32_t>(index));
    }
    return target;
}

}  // namespace

TargetRefused::TargetRefused(TargetProblem problem)
    : std::invalid_argument(DescribeInEnglish(problem)), problem_(std::move(problem)) {}

std::string DescribeInEnglish(const TargetProblem& problem) {
    return problem.typed + " " + ReasonInEnglish(problem);
}

std::string ReasonInEnglish(const TargetProblem& problem) {
    switch (problem.kind) {
        case TargetProblem::Kind::NotLookedUp:
            return "could not be looked up";
        case TargetProblem::Kind::TooWide:
            return "holds " + std::to_string(problem.addresses) + " addresses; a search reaches at most " +
                   std::to_string(MaxSearchAddresses) + " (a /20)";
        case TargetProblem::Kind::ThisComputer:
            if (Loopback.Contains(problem.address)) {
                return "leads to this computer's loopback (" + DottedText(problem.address) +
                       "): no device answers there";
            }
            return "leads to this computer (" + DottedText(problem.address) +
                   " stands for it): no device answers there";
        case TargetProblem::Kind::Malformed:
            break;
    }
    return "is not an IPv4 address, a host name or a range such as 192.168.2.0/24 (a prefix length of 0 to "
           "32)";
}

std::optional<Ipv4> LookUpHost(const std::string& name) {
    try {
        return ResolveHost(name);
    } catch (const SocketError&) {
        return std::nullopt;
    }
}

std::vector<std::string> SplitTargets(std::string_view line) {
    std::vector<std::string> targets;
    std::string current;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\n' || c == '\r') {
            if (!current.empty()) {
                targets.push_back(std::move(current));
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        targets.push_back(std::move(current));
    }
    return targets;
}

std::vector<SearchTarget> ReadTargets(const std::vector<std::string>& typed, const HostLookup& lookup) {
    std::vector<SearchTarget> targets;
    for (const std::string& text : typed) {
        if (const std::size_t slash = text.find('/'); slash != std::string::npos) {
            targets.push_back(ReadRange(text, slash));
        } else if (const std::optional<Ipv4> address = ParseDottedQuad(text)) {
            targets.push_back({text, {*address}, false});
        } else if (LooksLikeAddress(text) || text.empty() ||
                   !std::all_of(text.begin(), text.end(), IsNameCharacter)) {
            throw Refused(TargetProblem::Kind::Malformed, text);
        } else if (const std::optional<Ipv4> found = lookup(text)) {
            targets.push_back({text, {*found}, false});
        } else {
            throw Refused(TargetProblem::Kind::NotLookedUp, text);
        }
    }
    // The bound counts addresses, not targets: two ranges that overlap cost their addresses once. Each
    // target keeps every address it holds, so what answered within it can be told; the search plans each
    // address once.
    std::set<Ipv4> seen;
    std::string together;
    for (const SearchTarget& target : targets) {
        seen.insert(target.addresses.begin(), target.addresses.end());
        together += (together.empty() ? "" : " ") + target.typed;
    }
    if (seen.size() > MaxSearchAddresses) {
        throw Refused(TargetProblem::Kind::TooWide, together, seen.size());
    }
    return targets;
}

std::optional<Ipv4> ThisComputerAddress(const SearchTarget& target) {
    const auto found = std::find_if(target.addresses.begin(), target.addresses.end(), [](Ipv4 address) {
        return Loopback.Contains(address) || ThisNetwork.Contains(address);
    });
    return found != target.addresses.end() ? std::optional(*found) : std::nullopt;
}

std::optional<TargetProblem> LeadsToThisComputer(const std::vector<SearchTarget>& targets) {
    for (const SearchTarget& target : targets) {
        if (const std::optional<Ipv4> address = ThisComputerAddress(target)) {
            return TargetProblem{TargetProblem::Kind::ThisComputer, target.typed, 0, *address};
        }
    }
    return std::nullopt;
}

}  // namespace corvane::net
