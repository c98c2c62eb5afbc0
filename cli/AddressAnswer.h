#pragma once

#include <string>

#include "cli/Claims.h"
#include "model/DeviceInfo.h"

namespace corvane::cli {

// Which answer names the device at one address, for a search sent by broadcast and to the address: the
// first that comes from the address itself, else the first of another sender that claims it (a NAT, an
// impostor), so that a box answering in another's name never takes its place while that one answers.
class AddressAnswer {
  public:
    explicit AddressAnswer(std::string address) : address_(std::move(address)) {}

    // Takes the claim, heard on heard's link, where it is better than the one taken; true once the
    // address itself has answered, which no later answer betters.
    bool Offer(const Claim& claim, const model::THeardFrom& heard);

    bool Named() const { return named_; }
    const std::string& Name() const { return name_; }
    const model::THeardFrom& Heard() const { return heard_; }

  private:
    std::string address_;
    bool named_ = false, fromItself_ = false;
    std::string name_;
    model::THeardFrom heard_;
};

}  // namespace corvane::cli
