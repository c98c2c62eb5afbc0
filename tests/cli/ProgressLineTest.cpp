// The progress line: each text over the last on a terminal, nothing at all in a pipe.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/output/ProgressLine.h"

namespace corvane::cli {
namespace {

// The next count bytes from a terminal's far end: the kernel hands them over a moment after the write.
std::string Next(int fd, std::size_t count) {
    std::string read;
    char buffer[256];
    pollfd ready{fd, POLLIN, 0};
    while (read.size() < count && ::poll(&ready, 1, 5000) == 1) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - read.size()));
        if (got <= 0) {
            break;
        }
        read.append(buffer, static_cast<std::size_t>(got));
    }
    return read;
}

// All that was written to a pipe, once its writing end is closed.
std::string All(int fd) {
    std::string read;
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        read.append(buffer, static_cast<std::size_t>(got));
    }
    return read;
}

TEST(ProgressLineTest, OnATerminalEachTextCoversTheLastAndTheEndWipesIt) {
    int far = -1;
    int near = -1;
    ASSERT_EQ(::openpty(&far, &near, nullptr, nullptr, nullptr), 0);
    std::FILE* terminal = ::fdopen(near, "w");
    ASSERT_NE(terminal, nullptr);
    const auto shows = [&](const std::string& expected) { EXPECT_EQ(Next(far, expected.size()), expected); };
    {
        ProgressLine line(terminal);
        line.Tell(QStringLiteral("searching…"));
        shows("\rsearching…");
        line.Tell(QStringLiteral("trying"));
        shows("\rtrying    ");  // as wide as the ten columns before
        line.Tell(QStringLiteral("trying the rules"));
        shows("\rtrying the rules");
        line.Clear();
        shows("\r" + std::string(16, ' ') + "\r");
        line.Clear();  // nothing left to wipe: the next text follows at once
        line.Tell(QStringLiteral("waiting"));
        shows("\rwaiting");
    }
    shows("\r       \r");  // wiped as the work ends
    std::fclose(terminal);
    ::close(far);
}

TEST(ProgressLineTest, APipeNeverHoldsIt) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::FILE* pipe = ::fdopen(ends[1], "w");
    ASSERT_NE(pipe, nullptr);
    {
        ProgressLine line(pipe);
        line.Tell(QStringLiteral("searching…"));
        line.Clear();
        line.Tell(QStringLiteral("waiting"));
    }
    std::fclose(pipe);
    EXPECT_EQ(All(ends[0]), "");
    ::close(ends[0]);
}

}  // namespace
}  // namespace corvane::cli
