#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace corvane::model {

// The hidden trace of the main window: lines nobody reads, kept only as far back as its bounds allow,
// because anyone on the network can make it grow by four lines per datagram.
class TraceLog {
  public:
    static constexpr std::size_t DefaultMaxLines = 4096;
    static constexpr std::size_t DefaultMaxBytes = 4u << 20;

    explicit TraceLog(std::size_t maxLines = DefaultMaxLines, std::size_t maxBytes = DefaultMaxBytes);

    void Clear();
    // Appends a line, dropping the oldest lines while either bound is exceeded.
    void Add(std::string line);

    const std::deque<std::string>& Lines() const { return lines_; }
    std::size_t Bytes() const { return bytes_; }

  private:
    std::size_t maxLines_;
    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
    std::deque<std::string> lines_;
};

}  // namespace corvane::model
