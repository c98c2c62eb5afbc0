// From exec to the window on the screen and to the first SCAN datagram on the wire, for Corvane beside a
// minimal Qt Widgets program that only shows a window of the same size. Runs inside the network lab, in
// Corvane's namespace, with DISPLAY naming an X server that has a window manager (startup.sh sets that
// up). Both are watched from outside, with nothing added to either program: the window by the map of
// its frame, which the root window reports, and the SCAN by a socket in the devices' namespace.
//
//   corvane_startup_bench [benchmark options] CORVANE MINIMAL_WINDOW
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto LaunchTimeout = std::chrono::seconds(10);

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A UDP socket on port 6666 of every address in the devices' namespace, where the SCAN broadcast lands.
int ListenInDevicesNamespace() {
    const char* name = std::getenv("LAB_DEVICES_NS");
    if (name == nullptr) {
        throw std::runtime_error("LAB_DEVICES_NS is not set: run this through bench/startup.sh in the lab");
    }
    const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int devices = open(("/run/netns/" + std::string(name)).c_str(), O_RDONLY | O_CLOEXEC);
    if (own < 0 || devices < 0 || setns(devices, CLONE_NEWNET) != 0) {
        throw std::runtime_error("cannot enter the devices' namespace");
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(6666);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    // Back home at once, so the programs start in Corvane's namespace.
    const bool back = setns(own, CLONE_NEWNET) == 0;
    close(own);
    close(devices);
    if (!bound || !back) {
        throw std::runtime_error("cannot listen on port 6666 in the devices' namespace");
    }
    return fd;
}

class Watch {
  public:
    struct Times {
        double shownMs = -1;      // exec to the first top-level window mapped
        double firstScanMs = -1;  // exec to the first datagram on port 6666 in the devices' namespace
    };

    Watch() : udp_(ListenInDevicesNamespace()), x_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(x_) != 0) {
            throw std::runtime_error("cannot connect to the X server named by DISPLAY");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x_);
    }
    ~Watch() {
        xcb_disconnect(x_);
        close(udp_);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Starts program, waits for its window and, if wanted, its SCAN, then stops it.
    Times Launch(const std::string& program, bool wantScan) {
        Drain();
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t child = 0;
        const Clock::time_point start = Clock::now();
        const int spawned = posix_spawn(&child, program.c_str(), &quiet, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0) {
            throw std::runtime_error("cannot start " + program);
        }
        Times times;
        while ((times.shownMs < 0 || (wantScan && times.firstScanMs < 0)) &&
               Clock::now() - start < LaunchTimeout) {
            pollfd watched[] = {{xcb_get_file_descriptor(x_), POLLIN, 0}, {udp_, POLLIN, 0}};
            poll(watched, 2, 100);
            // Both are read on every wake-up, or a readable descriptor would turn the wait into a spin
            // that takes a core from the program under test.
            const Clock::time_point now = Clock::now();
            if (WindowMapped() && times.shownMs < 0) {
                times.shownMs = MillisecondsBetween(start, now);
            }
            if (DatagramArrived() && times.firstScanMs < 0) {
                times.firstScanMs = MillisecondsBetween(start, now);
            }
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return times;
    }

  private:
    bool WindowMapped() {
        bool mapped = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                mapped = mapped || reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect == 0;
            }
            std::free(event);
        }
        return mapped;
    }

    bool DatagramArrived() {
        char byte = 0;
        bool arrived = false;
        while (recv(udp_, &byte, sizeof byte, MSG_TRUNC) >= 0) {
            arrived = true;
        }
        return arrived;
    }

    // What an earlier launch left behind must not count for this one.
    void Drain() {
        WindowMapped();
        DatagramArrived();
    }

    int udp_;
    xcb_connection_t* x_;
    xcb_window_t root_;
};

void Startup(benchmark::State& state, Watch& watch, const std::string& program, bool wantScan) {
    watch.Launch(program, wantScan);  // a warm-up: page cache, font cache, the window manager's first map
    double scanTotal = 0;
    for (auto _ : state) {
        const Watch::Times times = watch.Launch(program, wantScan);
        if (times.shownMs < 0 || (wantScan && times.firstScanMs < 0)) {
            state.SkipWithError("no window, or no SCAN, within 10 s");
            break;
        }
        state.SetIterationTime(times.shownMs / 1000);
        scanTotal += times.firstScanMs;
    }
    if (wantScan) {
        state.counters["first_scan_ms"] = benchmark::Counter(scanTotal, benchmark::Counter::kAvgIterations);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane_startup_bench [benchmark options] CORVANE MINIMAL_WINDOW\n");
        return 2;
    }
    Watch watch;
    const std::string corvane = argv[1];
    const std::string minimal = argv[2];
    benchmark::RegisterBenchmark("StartupToWindowShown/minimal_qt_window", Startup, std::ref(watch), minimal,
                                 false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("StartupToWindowShown/corvane", Startup, std::ref(watch), corvane, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
