#pragma once

#include <string_view>

namespace corvane::cli {

// How a write ended: error is the errno of a write that failed (0 when none did); stopped tells that it
// gave way to a stop with bytes still unwritten.
struct WriteOutcome {
    int error = 0;
    bool stopped = false;
};

// Writes all of bytes to fd, going on after a signal and after a partial write.
//
// With stop the read end of a pipe that turns readable when a stop is asked for (StopSignal.h), no wait
// outlasts the stop: while the reader of a pipe, a FIFO, a terminal or a socket takes no more, the write
// waits for room or for the stop, and gives way to the stop. It writes through a descriptor of its own
// that never blocks (a socket's send with MSG_DONTWAIT; a pipe, FIFO or terminal opened again through
// /proc/self/fd with O_NONBLOCK, so that the open file that fd shares with other programs keeps its
// flags). Where none can be had (a regular file, a reopening refused) it waits for room before each write
// of at most PIPE_BUF bytes, which a pipe then takes without blocking. With stop -1 it simply blocks.
WriteOutcome WriteAll(int fd, std::string_view bytes, int stop);

}  // namespace corvane::cli
