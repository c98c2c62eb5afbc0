#pragma once

#include <QStringList>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace corvane::cli {

// One device as an answer to a search introduced it: who sent the answer, and the name and the address
// its records claim. The device table keeps the first answer for an address; this keeps them all.
struct Claim {
    std::string sender;
    std::string name;
    std::string address;

    bool operator<(const Claim& other) const {
        return std::tie(sender, name, address) < std::tie(other.sender, other.name, other.address);
    }
};

// Every distinct claim of a search, in order of arrival, at most Kept of them: a flood of invented
// devices costs no more.
class Claims {
  public:
    static constexpr std::size_t Kept = 4096;

    void Heard(std::string_view sender, std::string_view name, std::string_view address);
    const std::vector<Claim>& All() const { return claims_; }

  private:
    std::vector<Claim> claims_;
    std::set<Claim> seen_;
};

// What the claims tell that the device list cannot, one finding a line, in the order first heard:
// - a device whose claimed address is not the address its answer came from;
// - an address claimed by two senders or more (an impostor, or a device that moved);
// - an address conflict: one sender answering as two devices or more (two boxes on one address).
// Device texts are shown with their control characters escaped, as everywhere.
QStringList ClaimFindings(const std::vector<Claim>& claims);

}  // namespace corvane::cli
