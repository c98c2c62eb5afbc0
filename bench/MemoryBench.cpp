// What corvane-cli's memory costs at its bound, each beside a baseline in the same run: a search's 4,096
// devices taken into 4,096 remembered (all new, as a flood's; all seen again, as a busy LAN's), the bound
// kept, and the file's text written and read, beside a plain copy of that text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cli/memory/KnownDevices.h"
#include "cli/memory/KnownText.h"

namespace {

using namespace corvane::cli::memory;

constexpr int Count = 4096;

std::string Address(int prefix, int n) {
    return std::to_string(prefix) + "." + std::to_string(n / 65536) + "." + std::to_string(n / 256 % 256) +
           "." + std::to_string(n % 256);
}

// Remembered long ago, half of them with a MAC.
std::vector<KnownDevice> Remembered() {
    std::vector<KnownDevice> devices;
    for (int n = 0; n < Count; ++n) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "00:11:22:33:%02x:%02x", n / 256, n % 256);
        // Each answered from the address it names, as every device heard now is remembered.
        devices.push_back({n % 2 == 0 ? mac : "", Address(10, n), "eth0", "", "Device-" + std::to_string(n),
                           1, 1, "", Address(10, n)});
    }
    return devices;
}

std::vector<KnownDevice> Invented() {
    std::vector<KnownDevice> devices;
    for (int n = 0; n < Count; ++n) {
        devices.push_back(
            {"", Address(11, n), "eth0", "", "Invented-" + std::to_string(n), 2, 2, "", Address(11, n)});
    }
    return devices;
}

std::vector<KnownDevice> SeenAgain() {
    std::vector<KnownDevice> devices = Remembered();
    for (KnownDevice& device : devices) {
        device.firstSeen = device.lastSeen = 2;
    }
    return devices;
}

void Intake(benchmark::State& state, const std::vector<KnownDevice>& heard) {
    const std::vector<KnownDevice> remembered = Remembered();
    for (auto _ : state) {
        KnownDevices devices(remembered);
        for (const KnownDevice& device : heard) {
            benchmark::DoNotOptimize(devices.Merge(device));
        }
        devices.Trim();
        benchmark::DoNotOptimize(devices.Entries().data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void BM_FloodOfNewDevicesIntoAFullMemory(benchmark::State& state) {
    Intake(state, Invented());
}
BENCHMARK(BM_FloodOfNewDevicesIntoAFullMemory)->Unit(benchmark::kMillisecond);

void BM_EveryRememberedDeviceSeenAgain(benchmark::State& state) {
    Intake(state, SeenAgain());
}
BENCHMARK(BM_EveryRememberedDeviceSeenAgain)->Unit(benchmark::kMillisecond);

void BM_TextWrittenAndRead(benchmark::State& state) {
    const std::vector<KnownDevice> remembered = Remembered();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadKnownText(WriteKnownText(remembered)));
    }
}
BENCHMARK(BM_TextWrittenAndRead)->Unit(benchmark::kMillisecond);

// Baseline: the same text copied.
void BM_BaselineTextCopied(benchmark::State& state) {
    const std::string text = WriteKnownText(Remembered());
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_BaselineTextCopied)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
