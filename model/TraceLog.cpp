#include "model/TraceLog.h"

namespace corvane::model {

TraceLog::TraceLog(std::size_t maxLines, std::size_t maxBytes) : maxLines_(maxLines), maxBytes_(maxBytes) {}

void TraceLog::Clear() {
    lines_.clear();
    bytes_ = 0;
}

void TraceLog::Add(std::string line) {
    bytes_ += line.size();
    lines_.push_back(std::move(line));
    // The newest line always stays, even when it alone is over the byte bound.
    while (lines_.size() > 1 && (lines_.size() > maxLines_ || bytes_ > maxBytes_)) {
        bytes_ -= lines_.front().size();
        lines_.pop_front();
    }
}

}  // namespace corvane::model
