#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace corvane::model {

// Lines that are kept as what they are made from and rendered only when the trace is read: a
// datagram's trace lines are six times its size, and nobody reads them.
class DeferredLines {
  public:
    virtual ~DeferredLines() = default;
    virtual std::size_t Count() const = 0;
    // The length of line index once rendered, known without rendering it.
    virtual std::size_t Size(std::size_t index) const = 0;
    virtual std::string Render(std::size_t index) const = 0;
};

// The hidden trace of the main window: lines nobody reads, kept only as far back as its bounds allow,
// because anyone on the network can make it grow by four lines per datagram. The bounds count lines as
// rendered, so deferred lines leave exactly the lines behind that the same lines added as text would.
class TraceLog {
  public:
    static constexpr std::size_t DefaultMaxLines = 4096;
    static constexpr std::size_t DefaultMaxBytes = 4u << 20;

    explicit TraceLog(std::size_t maxLines = DefaultMaxLines, std::size_t maxBytes = DefaultMaxBytes);

    void Clear();
    // Each appends lines, dropping the oldest lines while either bound is exceeded.
    void Add(std::string line);
    void Add(std::unique_ptr<const DeferredLines> lines);

    // Renders what is kept. The reference holds until the next change of the log.
    const std::deque<std::string>& Lines() const;
    std::size_t Bytes() const { return bytes_; }

  private:
    // One line added as text, or lines added deferred of which the first `dropped` are gone.
    struct Entry {
        std::string line;
        std::unique_ptr<const DeferredLines> deferred;
        std::size_t dropped = 0;

        std::size_t Count() const { return deferred ? deferred->Count() - dropped : 1; }
        std::size_t FirstSize() const { return deferred ? deferred->Size(dropped) : line.size(); }
    };

    void Added(Entry entry, std::size_t bytes);
    void DropOldestLine();

    std::size_t maxLines_;
    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
    std::size_t lineCount_ = 0;
    std::deque<Entry> entries_;
    mutable std::deque<std::string> rendered_;
    mutable bool renderedCurrent_ = true;
};

}  // namespace corvane::model
