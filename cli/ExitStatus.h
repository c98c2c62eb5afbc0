#pragma once

namespace corvane::cli {

// What corvane-cli returns to its caller, as the manual page documents it.
enum ExitStatus : int {
    Done = 0,             // found, or done
    NothingAnswered = 1,  // no device answered (doctor: its live search found none)
    WrongUsage = 2,
    NetworkError = 3,      // a socket could not be opened, bound or sent from; the opener would not start
    OutputNotWritten = 4,  // standard output could not be written (a full disk)
};

}  // namespace corvane::cli
