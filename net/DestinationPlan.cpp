#include "net/DestinationPlan.h"

#include <algorithm>

namespace corvane::net {

DestinationPlan::DestinationPlan() : pace_(Pace()) {}

void DestinationPlan::Clear(Milliseconds now) {
    pending_.clear();
    waiting_.clear();
    // What an earlier search left in the kernel still holds its room there.
    Expire(now);
    nextBatch_ = now;
    busySince_.reset();
    firstPassLeft_ = firstPassSent_ = firstPassFailed_ = 0;
}

void DestinationPlan::Add(const Destination& destination) {
    if (!destination.broadcast) {
        if (waiting_.count(destination.address) > 0) {
            return;
        }
        waiting_.insert(destination.address);
    }
    pending_.push_back(destination);
    firstPassLeft_ += destination.firstPass ? 1 : 0;
}

void DestinationPlan::DropCopies() {
    std::erase_if(pending_, [this](const Destination& destination) {
        if (destination.firstPass) {
            return false;
        }
        if (!destination.broadcast) {
            waiting_.erase(waiting_.find(destination.address));
        }
        return true;
    });
}

void DestinationPlan::Answered(Ipv4 address) {
    std::erase_if(inFlight_, [address](const InFlight& sent) { return sent.address == address; });
}

void DestinationPlan::Expire(Milliseconds now) {
    while (!inFlight_.empty() && inFlight_.front().since + pace_.arpHold <= now) {
        inFlight_.pop_front();
    }
}

std::optional<DestinationPlan::Milliseconds> DestinationPlan::SendDue(Milliseconds now, const Send& send) {
    Expire(now);
    // A held wait that calls in late sends what fell due meanwhile, still one batch per pause of its own
    // time, so the burst stays as small as the pace makes it.
    bool resting = false;
    while (!pending_.empty() && nextBatch_ <= now && !resting) {
        for (std::size_t unicasts = 0; unicasts < pace_.batch && !pending_.empty();) {
            auto next = pending_.begin();
            if (inFlight_.size() >= pace_.onLinkInFlight) {
                // The next wave goes as the oldest of this one leaves the kernel; what waits for no ARP
                // (a broadcast, a router's subnet, a device already resolved) goes meanwhile.
                next = std::find_if(pending_.begin(), pending_.end(),
                                    [](const Destination& waiting) { return !waiting.onLink; });
                if (next == pending_.end()) {
                    nextBatch_ = std::max(nextBatch_, inFlight_.front().since + pace_.arpHold);
                    resting = true;
                    break;
                }
            }
            const Destination destination = *next;
            const bool lastTry = busySince_ && now - *busySince_ >= pace_.busyGiveUp;
            const Outcome outcome = send(destination, lastTry);
            if (outcome == Outcome::Busy && !lastTry) {
                busySince_ = busySince_.value_or(now);
                nextBatch_ = now + pace_.busyRest;
                resting = true;
                break;
            }
            busySince_.reset();
            unicasts += destination.broadcast ? 0 : 1;
            pending_.erase(next);
            if (!destination.broadcast) {
                waiting_.erase(waiting_.find(destination.address));
            }
            if (destination.firstPass) {
                --firstPassLeft_;
                ++(outcome == Outcome::Sent ? firstPassSent_ : firstPassFailed_);
            }
            if (outcome == Outcome::Sent && destination.onLink) {
                inFlight_.push_back({now, destination.address});
            }
        }
        if (resting) {
            break;
        }
        nextBatch_ += pace_.pause;
        if (nextBatch_ < now) {
            break;  // behind: the rest goes at the next call
        }
    }
    if (nextBatch_ < now) {
        nextBatch_ = now + pace_.pause;
    }
    if (pending_.empty()) {
        return std::nullopt;
    }
    return nextBatch_;
}

}  // namespace corvane::net
