/*
 * Keeps a bounded log whose deferred lines are turned into text only when someone asks for them.
 * Both Add overloads measure their bytes and hand over to one function, which updates the totals
 * and drops the oldest lines until the bounds hold. Lines() builds the text once and reuses it
 * until the next Add or Clear.
 */
#include "model/TraceLog.h"

namespace corvane::model {

TraceLog::TraceLog(std::size_t maxLines, std::size_t maxBytes) : maxLines_(maxLines), maxBytes_(maxBytes) {}

void TraceLog::Clear() {
    entries_.clear();
    bytes_ = 0;
    lineCount_ = 0;
    rendered_.clear();
    renderedCurrent_ = true;
}

void TraceLog::Add(std::string line) {
    // Taken before the move, which may leave line empty.
    const std::size_t bytes = line.size();
    Added({std::move(line), nullptr, 0}, bytes);
}

void TraceLog::Add(std::unique_ptr<const DeferredLines> lines) {
    if (!lines || lines->Count() == 0) {
        return;
    }
    std::size_t bytes = 0;
    for (std::size_t index = 0; index < lines->Count(); ++index) {
        bytes += lines->Size(index);
    }
    Added({{}, std::move(lines), 0}, bytes);
}

void TraceLog::Added(Entry entry, std::size_t bytes) {
    bytes_ += bytes;
    lineCount_ += entry.Count();
    entries_.push_back(std::move(entry));
    // A rendering nobody asks for again would only hold memory.
    if (renderedCurrent_) {
        rendered_.clear();
        renderedCurrent_ = false;
    }
    // The newest line always stays, even when it alone is over the byte bound.
    while (lineCount_ > 1 && (lineCount_ > maxLines_ || bytes_ > maxBytes_)) {
        DropOldestLine();
    }
}

void TraceLog::DropOldestLine() {
    Entry& oldest = entries_.front();
    bytes_ -= oldest.FirstSize();
    --lineCount_;
    if (oldest.Count() > 1) {
        // A batch loses its lines one at a time: with room for 3 lines, a batch of 5 ends with
        // dropped at 2, and Lines() starts at its index 2.
        ++oldest.dropped;
    } else {
        entries_.pop_front();
    }
}

const std::deque<std::string>& TraceLog::Lines() const {
    // rendered_ is emptied whenever this flag turns false, so appending here cannot repeat lines.
    if (!renderedCurrent_) {
        for (const Entry& entry : entries_) {
            if (!entry.deferred) {
                rendered_.push_back(entry.line);
                continue;
            }
            for (std::size_t index = entry.dropped; index < entry.deferred->Count(); ++index) {
                rendered_.push_back(entry.deferred->Render(index));
            }
        }
        renderedCurrent_ = true;
    }
    return rendered_;
}

}  // namespace corvane::model
