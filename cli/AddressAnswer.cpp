#include "cli/AddressAnswer.h"

namespace corvane::cli {

bool AddressAnswer::Offer(const Claim& claim, const model::THeardFrom& heard) {
    const bool itself = claim.sender == address_;
    if (claim.address == address_ && !fromItself_ && (!named_ || itself)) {
        named_ = true;
        fromItself_ = itself;
        name_ = claim.name;
        heard_ = heard;
    }
    return fromItself_;
}

}  // namespace corvane::cli
