// corvane-cli in the network lab, watched from outside with nothing added to it:
//   corvane_cli_bench [benchmark options] start CORVANE_CLI MINIMAL_SENDER
// in a lab without devices: exec to the first SCAN on the wire, taken in turns with a minimal
// QCoreApplication that sends one datagram (MinimalSender), caught by a socket in the devices'
// namespace; then a whole `scan --wait 1`, from exec to exit.
//   corvane_cli_bench [benchmark options] thousand CORVANE_CLI
// in a lab where devsim answers as a thousand devices: `scan --json`, counting the devices listed and
// those listed twice.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "DevicesNamespace.h"
#include "Spawn.h"

namespace {

using corvane::bench::ReadAwayDatagrams;
using corvane::bench::Spawn;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> samples) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Milliseconds from exec to the first datagram on the devices' socket (negative: none within 10 s).
// The program is stopped then, and the datagrams it sent are read away.
double ExecToFirstDatagram(int udp, const std::vector<std::string>& program) {
    const Clock::time_point start = Clock::now();
    const pid_t child = Spawn(program);
    pollfd watched{udp, POLLIN, 0};
    const bool arrived = poll(&watched, 1, 10000) == 1;
    const Clock::time_point landed = Clock::now();
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    ReadAwayDatagrams(udp);
    return arrived ? Milliseconds(landed - start) : -1;
}

// corvane-cli's exec to its first SCAN, each iteration after the baseline's exec to its one datagram,
// so that both meet the same load.
void ExecToFirstScan(benchmark::State& state, const std::string& cli, const std::string& sender) {
    const int udp = corvane::bench::ListenInDevicesNamespace();
    std::vector<double> cliTimes;
    std::vector<double> senderTimes;
    for (auto _ : state) {
        const double baseline = ExecToFirstDatagram(udp, {sender});
        const double own = ExecToFirstDatagram(udp, {cli, "scan", "--wait", "1"});
        if (baseline < 0 || own < 0) {
            state.SkipWithError("no datagram within 10 s");
            break;
        }
        senderTimes.push_back(baseline);
        cliTimes.push_back(own);
        state.SetIterationTime(own / 1000);
    }
    close(udp);
    const double cliMedian = Median(cliTimes);
    const double senderMedian = Median(senderTimes);
    state.counters["cli_median_ms"] = cliMedian;
    state.counters["sender_median_ms"] = senderMedian;
    state.counters["ratio_of_medians"] = senderMedian > 0 ? cliMedian / senderMedian : 0;
}

// A whole command, from exec to exit: `scan --wait 1`, or `doctor --wait 1` with the same wait.
void WholeRun(benchmark::State& state, const std::vector<std::string>& command) {
    std::vector<double> times;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        waitpid(Spawn(command), nullptr, 0);
        times.push_back(Milliseconds(Clock::now() - start));
        state.SetIterationTime(times.back() / 1000);
    }
    state.counters["median_ms"] = Median(times);
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}

std::string OutputOf(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    const pid_t child = Spawn(arguments, pipeFds[1]);
    close(pipeFds[1]);
    std::string output;
    char buffer[65536];
    for (ssize_t got = 0; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return output;
}

// A thousand devices answering one scan: the counters say how many were listed and how many twice.
void ThousandDevices(benchmark::State& state, const std::string& cli) {
    qsizetype listed = 0;
    qsizetype twice = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const std::string output = OutputOf({cli, "scan", "--wait", "2", "--json"});
        state.SetIterationTime(Milliseconds(Clock::now() - start) / 1000);
        // One JSON object a line: the devices, then the summary.
        QSet<QString> addresses;
        listed = 0;
        for (const QByteArray& line : QByteArray::fromStdString(output).split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value("type") == QLatin1String("device")) {
                addresses.insert(object.value("address").toString());
                ++listed;
            }
        }
        twice = listed - addresses.size();
        if (listed != 1000 || twice != 0) {
            state.SkipWithError("not every device listed once");
            break;
        }
    }
    state.counters["listed"] = static_cast<double>(listed);
    state.counters["listed_twice"] = static_cast<double>(twice);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: corvane_cli_bench [benchmark options] start CORVANE_CLI MINIMAL_SENDER\n"
                 "       corvane_cli_bench [benchmark options] doctor CORVANE_CLI LABEL\n"
                 "       corvane_cli_bench [benchmark options] thousand CORVANE_CLI\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "start") {
        benchmark::RegisterBenchmark("ExecToFirstScan/corvane-cli_beside_minimal_sender", ExecToFirstScan,
                                     arguments[1], arguments[2])
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(30);
        benchmark::RegisterBenchmark("ScanWaitOne/exec_to_exit", WholeRun,
                                     std::vector<std::string>{arguments[1], "scan", "--wait", "1"})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    } else if (arguments.size() == 3 && arguments[0] == "doctor") {
        // In a lab whose rules drop the answers: doctor searches every interface at once, tries the
        // rules in its private copy and proves its fix there; scan beside it has the same wait.
        for (const auto& [name, command] :
             {std::pair{"ScanWaitOne/", std::vector<std::string>{arguments[1], "scan", "--wait", "1"}},
              std::pair{"DoctorWaitOne/", std::vector<std::string>{arguments[1], "doctor", "--wait", "1"}}}) {
            benchmark::RegisterBenchmark((name + arguments[2]).c_str(), WholeRun, command)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10);
        }
    } else if (arguments.size() == 2 && arguments[0] == "thousand") {
        benchmark::RegisterBenchmark("ThousandDevices/scan_wait_2_json", ThousandDevices, arguments[1])
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    } else {
        return Usage();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
