#pragma once

#include <chrono>

namespace corvane::net {

// How long a search listens for its answers, the window's first search and a command's alike, when
// nobody says otherwise.
constexpr std::chrono::milliseconds SearchListenTime{3000};

// How long a detail query waits for its answer, the same in the window and on the command line: the
// indicator ticks every 200 ms, and the query is given up on the tick after the 40th.
constexpr std::chrono::milliseconds DetailTickInterval{200};
constexpr int TicksBeforeGivingUp = 40;
constexpr std::chrono::milliseconds DetailGiveUpTime = DetailTickInterval * (TicksBeforeGivingUp + 1);

}  // namespace corvane::net
