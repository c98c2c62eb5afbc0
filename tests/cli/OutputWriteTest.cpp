// Writes that a reader who has stopped reading cannot hold past a stop, on every kind of output a reader
// can hold up, and that lose nothing while the reader reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "CaseName.h"
#include "cli/output/OutputWrite.h"

namespace corvane::cli {
namespace {

// The two ends of an output: what the writer writes to, and what its reader would read.
struct Ends {
    int writer = -1;
    int reader = -1;
};

void CloseBoth(const Ends& ends) {
    ::close(ends.writer);
    ::close(ends.reader);
}

Ends Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    return {ends[1], ends[0]};
}

Ends Fifo() {
    char folder[] = "/tmp/corvane-fifo-XXXXXX";
    EXPECT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/fifo";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ::unlink(path.c_str());
    ::rmdir(folder);
    return {writer, reader};
}

Ends StreamSocket() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    return {ends[0], ends[1]};
}

// A terminal whose program's side is the writer, raw so that what is written arrives as it is.
Ends Terminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    EXPECT_EQ(::tcgetattr(slave, &modes), 0);
    ::cfmakeraw(&modes);
    EXPECT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);
    return {slave, master};
}

// Writes to the output until it takes no more, as a reader that has stopped leaves it, through an open
// file of the test's own, so that the writer's own stays blocking.
void Fill(const Ends& ends) {
    const bool socket = [&] {
        struct stat status {};
        return ::fstat(ends.writer, &status) == 0 && S_ISSOCK(status.st_mode);
    }();
    const int filler = socket ? ends.writer
                              : ::open(("/proc/self/fd/" + std::to_string(ends.writer)).c_str(),
                                       O_WRONLY | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(filler, 0);
    const std::string block(512, 'f');
    for (;;) {
        const ssize_t wrote = socket ? ::send(filler, block.data(), block.size(), MSG_DONTWAIT)
                                     : ::write(filler, block.data(), block.size());
        if (wrote < 0) {
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
            break;
        }
    }
    if (!socket) {
        ::close(filler);
    }
}

// A terminal may move what fills it on to its other side a little later, and so find room again: a text
// larger than any output's buffers runs out of room all the same.
std::string MoreThanAnyOutputHolds() {
    return std::string(std::size_t{1} << 20, 'x');
}

// A stop pipe, asked to stop or not yet.
struct StopPipe {
    int ends[2] = {-1, -1};
    StopPipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~StopPipe() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    StopPipe(const StopPipe&) = delete;
    StopPipe& operator=(const StopPipe&) = delete;
    int Descriptor() const { return ends[0]; }
    void Ask() const { ASSERT_EQ(::write(ends[1], "s", 1), 1); }
};

struct OutputCase {
    const char* what;
    Ends (*open)();
};

class HeldUpOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(HeldUpOutputTest, AStopEndsTheWriteWhetherAskedForBeforeOrWhileItWaits) {
    for (const bool before : {true, false}) {
        const Ends ends = GetParam().open();
        Fill(ends);
        const StopPipe stop;
        if (before) {
            stop.Ask();
        }
        // Asked from another thread, the stop comes before the write starts to wait or while it waits.
        std::thread stopper([&] {
            if (!before) {
                stop.Ask();
            }
        });
        const WriteOutcome outcome = WriteAll(ends.writer, MoreThanAnyOutputHolds(), stop.Descriptor());
        stopper.join();
        EXPECT_TRUE(outcome.stopped) << (before ? "asked before" : "asked while it waits");
        EXPECT_EQ(outcome.error, 0);
        CloseBoth(ends);
    }
}

TEST_P(HeldUpOutputTest, AReaderThatReadsAgainGetsEveryByteInOrder) {
    const Ends ends = GetParam().open();
    Fill(ends);
    std::string text;
    for (int line = 0; line < 2000; ++line) {
        text += "line " + std::to_string(line) + "\n";
    }
    // The filler's bytes first, then the text, whole: nothing lost, nothing twice.
    std::string read;
    std::thread reader([&] {
        char buffer[4096];
        while (!read.ends_with("line 1999\n")) {
            const ssize_t got = ::read(ends.reader, buffer, sizeof buffer);
            if (got > 0) {
                read.append(buffer, static_cast<std::size_t>(got));
            } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else if (got < 0) {
                pollfd wait{ends.reader, POLLIN, 0};
                ::poll(&wait, 1, -1);
            }
        }
    });
    const StopPipe stop;
    const WriteOutcome outcome = WriteAll(ends.writer, text, stop.Descriptor());
    reader.join();
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(read.substr(read.find('l')), text);
    CloseBoth(ends);
}

INSTANTIATE_TEST_SUITE_P(Outputs, HeldUpOutputTest,
                         ::testing::Values(OutputCase{"a pipe", Pipe}, OutputCase{"a FIFO", Fifo},
                                           OutputCase{"a stream socket", StreamSocket},
                                           OutputCase{"a terminal", Terminal}),
                         testing::CaseName());

TEST(OutputWriteTest, TheWritersOwnOpenFileStaysBlocking) {
    const Ends ends = Pipe();
    const StopPipe stop;
    ASSERT_EQ(WriteAll(ends.writer, "text\n", stop.Descriptor()).error, 0);
    EXPECT_EQ(::fcntl(ends.writer, F_GETFL) & O_NONBLOCK, 0);
    CloseBoth(ends);
}

TEST(OutputWriteTest, AFullDiskIsTheWritesErrorWithOrWithoutAStop) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const StopPipe stop;
    EXPECT_EQ(WriteAll(full, "text\n", stop.Descriptor()).error, ENOSPC);
    EXPECT_EQ(WriteAll(full, "text\n", -1).error, ENOSPC);
    ::close(full);
}

TEST(OutputWriteTest, AStopDoesNotKeepBackWhatTheOutputHasRoomFor) {
    const Ends ends = Pipe();
    const StopPipe stop;
    stop.Ask();
    const WriteOutcome outcome = WriteAll(ends.writer, "the last line\n", stop.Descriptor());
    EXPECT_FALSE(outcome.stopped);
    char buffer[64] = {};
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(ends.reader, buffer, sizeof buffer))),
              "the last line\n");
    CloseBoth(ends);
}

}  // namespace
}  // namespace corvane::cli
