#pragma once

#include <QString>

#include <cstdio>

namespace corvane::cli {

// One line on standard error that tells what long work is doing while it goes, each text written over the
// one before; only on a terminal, so that no pipe or file ever holds it. Spaces, not an escape, wipe what a
// shorter text leaves, so any terminal shows it right. It is wiped when the work ends.
class ProgressLine {
  public:
    explicit ProgressLine(std::FILE* stream = stderr);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Tell(const QString& text);
    // Wipes the line, leaving the cursor at its start for what follows.
    void Clear();

  private:
    std::FILE* stream_;
    bool shown_;
    int width_ = 0;  // of the text on the line now
};

}  // namespace corvane::cli
