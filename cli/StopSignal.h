#pragma once

#include <QSocketNotifier>

#include <memory>

namespace corvane::cli {

// SIGINT and SIGTERM as the way to end a command that runs until it is stopped (watch). The handler only
// writes a byte to a pipe, which stays readable from then on: the event loop sees the stop through it,
// and so does a write held up by a reader that has stopped reading (OutputWrite.h), which then gives way.
// The handler is installed without SA_RESTART, so that a system call under way ends with EINTR instead
// of waiting on.
class StopOnSignal {
  public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    bool Stopped() const { return stopped_; }
    // Ends every event loop of the thread, the search's listening included; also for a lost write.
    void Stop();

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
    bool stopped_ = false;
};

// The read end of that pipe, readable once a signal has asked to stop; -1 before any StopOnSignal. It
// outlives the StopOnSignal, so that what is written after the stop gives way too.
int StopDescriptor();

}  // namespace corvane::cli
