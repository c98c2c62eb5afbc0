// From exec to the window on the screen and to the first SCAN datagram on the wire, for Corvane beside a
// minimal Qt Widgets program that only shows a window of the same size, and beside the same window showing
// one line of text; then, once each is idle, its resident memory and how often it wakes up over ten
// seconds in which nothing happens. Runs inside the network lab, in Corvane's namespace, with DISPLAY
// naming an X server that has a window manager (bench/run.sh sets that up with desk.sh). Each program is
// watched from outside, with nothing added to it: the window by the map of its frame, which the root
// window reports, the SCAN by a socket in the devices' namespace, memory and wake-ups from /proc.
//
//   corvane_startup_bench [benchmark options] CORVANE MINIMAL_WINDOW MINIMAL_TEXT_WINDOW
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "DevicesNamespace.h"
#include "Spawn.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto LaunchTimeout = std::chrono::seconds(10);
// After the window (and the SCAN), time enough for the start-up's own work to end (Corvane tells that no
// device answered 3 s after its first search); then the idle spell.
constexpr auto Settle = std::chrono::seconds(5);
constexpr auto IdleSpell = std::chrono::seconds(10);

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

using corvane::bench::ListenInDevicesNamespace;
using corvane::bench::ReadAwayDatagrams;
using corvane::bench::Spawn;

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

    // Starts program, waits for its window and, if wanted, its SCAN, runs whileUp with its process id if
    // given, then stops it.
    Times Launch(const std::string& program, bool wantScan, const std::function<void(pid_t)>& whileUp = {}) {
        Drain();
        const Clock::time_point start = Clock::now();
        const pid_t child = Spawn({program});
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
            if (ReadAwayDatagrams(udp_) && times.firstScanMs < 0) {
                times.firstScanMs = MillisecondsBetween(start, now);
            }
        }
        if (whileUp && times.shownMs >= 0 && (!wantScan || times.firstScanMs >= 0)) {
            whileUp(child);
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

    // What an earlier launch left behind must not count for this one.
    void Drain() {
        WindowMapped();
        ReadAwayDatagrams(udp_);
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

// The resident memory of a process, in KiB, from the VmRSS line of /proc/PID/status.
double ResidentKib(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    throw std::runtime_error("no VmRSS for the program under test");
}

// How many times the threads of a process have been put on a CPU so far: the third field of each
// thread's /proc/PID/task/TID/schedstat. Every wake-up adds one.
long long TimesScheduled(pid_t process) {
    long long total = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long runNs = 0;
        long long waitNs = 0;
        long long slices = 0;
        if (schedstat >> runNs >> waitNs >> slices) {
            total += slices;
        }
    }
    return total;
}

// Resident memory once the program is idle after its start (for Corvane: after its first search), and
// its wake-ups over ten seconds in which nothing happens: no input, no datagram, no query.
void Idle(benchmark::State& state, Watch& watch, const std::string& program, bool wantScan) {
    double residentTotal = 0;
    double wakeUpsTotal = 0;
    for (auto _ : state) {
        bool measured = false;
        watch.Launch(program, wantScan, [&](pid_t process) {
            std::this_thread::sleep_for(Settle);
            residentTotal += ResidentKib(process);
            const long long before = TimesScheduled(process);
            const Clock::time_point start = Clock::now();
            std::this_thread::sleep_for(IdleSpell);
            const long long after = TimesScheduled(process);
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            wakeUpsTotal += static_cast<double>(after - before);
            measured = true;
        });
        if (!measured) {
            state.SkipWithError("no window, or no SCAN, within 10 s");
            break;
        }
    }
    state.counters["rss_kib"] = benchmark::Counter(residentTotal, benchmark::Counter::kAvgIterations);
    state.counters["idle_wakeups_in_10s"] =
        benchmark::Counter(wakeUpsTotal, benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 4) {
        std::fprintf(
            stderr,
            "usage: corvane_startup_bench [benchmark options] CORVANE MINIMAL_WINDOW MINIMAL_TEXT_WINDOW\n");
        return 2;
    }
    Watch watch;
    const std::string corvane = argv[1];
    const std::string minimal = argv[2];
    const std::string minimalText = argv[3];
    const auto startup = [&watch](const char* name, const std::string& program, bool wantScan) {
        benchmark::RegisterBenchmark(name, Startup, std::ref(watch), program, wantScan)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    };
    const auto idle = [&watch](const char* name, const std::string& program, bool wantScan) {
        benchmark::RegisterBenchmark(name, Idle, std::ref(watch), program, wantScan)
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(3);
    };
    startup("StartupToWindowShown/minimal_qt_window", minimal, false);
    startup("StartupToWindowShown/minimal_window_with_text", minimalText, false);
    startup("StartupToWindowShown/corvane", corvane, true);
    idle("IdleAfterStart/minimal_qt_window", minimal, false);
    idle("IdleAfterStart/minimal_window_with_text", minimalText, false);
    idle("IdleAfterStart/corvane", corvane, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
