// Costs on the datagram path, each beside a baseline measured in the same run: reply intake and the
// trace against a plain copy of the datagram, the record parser against splitting the record part into
// its elements, and the device table at 10,000 devices against a linear known-address test.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/DeviceTable.h"
#include "model/TraceLog.h"
#include "protocol/ControlBytes.h"
#include "protocol/DatagramTrace.h"
#include "protocol/RecordParser.h"
#include "protocol/ReplyIntake.h"
#include "protocol/TextRoutines.h"
#include "support/ExampleMessages.h"
#include "support/FakeReplyView.h"

namespace {

using namespace corvane;
using testing::ExampleDetailToken;
using testing::ExampleScanToken;

// An accepted reply of exactly 8192 bytes: folder records with distinct names up to the limit.
std::string FullFolderRecordPart() {
    std::string part;
    for (int folder = 0;; ++folder) {
        const std::string name = "Folder-" + std::to_string(folder);
        std::string record = testing::Record(
            "HDDSPACE", testing::SubFields({{"FOLDER", name}, {"SPACE", "931.5 GB"}, {"FREE", "512.0 GB"}}));
        record += protocol::ETX;
        if (1 + protocol::TokenLength + part.size() + record.size() + 1 > protocol::MaxDatagramSize) {
            break;
        }
        part += record;
    }
    part.append(protocol::MaxDatagramSize - 1 - protocol::TokenLength - part.size(), protocol::EOT);
    return part;
}

const std::string& FullReply() {
    static const std::string reply = testing::Reply(ExampleDetailToken, FullFolderRecordPart());
    return reply;
}

void BM_CopyDatagram(benchmark::State& state, const std::string& datagram) {
    for (auto _ : state) {
        std::string copy = datagram;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * datagram.size()));
}

void BM_ReplyIntake(benchmark::State& state, const std::string& datagram) {
    for (auto _ : state) {
        auto check = protocol::CheckDatagram(datagram, "0.0.0.0", 6666, ExampleScanToken, ExampleDetailToken);
        benchmark::DoNotOptimize(check);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * datagram.size()));
}

// What the read handler does with every datagram before the record parser: the checks, and its four
// lines added to a trace that is already full, so each addition also drops the oldest lines.
void BM_IntakeIntoFullTrace(benchmark::State& state, const std::string& datagram) {
    model::TraceLog trace;
    for (int i = 0; i < 4096; ++i) {
        trace.Add(protocol::CheckDatagram(datagram, "0.0.0.0", 6666, "", "").trace);
    }
    for (auto _ : state) {
        auto check = protocol::CheckDatagram(datagram, "0.0.0.0", 6666, ExampleScanToken, ExampleDetailToken);
        trace.Add(std::move(check.trace));
        benchmark::DoNotOptimize(check.recordPart.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * datagram.size()));
}

// Rendering the four trace lines, which the trace does only when someone reads it.
void BM_RenderTraceLines(benchmark::State& state, const std::string& datagram) {
    const protocol::DatagramTrace trace(datagram, "0.0.0.0", 6666);
    for (auto _ : state) {
        auto lines = trace.Lines();
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * datagram.size()));
}

// The parser's baseline: only cutting the record part into its elements, as its first step does.
void BM_SplitRecordPart(benchmark::State& state, const std::string& recordPart) {
    for (auto _ : state) {
        auto elements = protocol::SplitByChar(recordPart, protocol::ETX);
        benchmark::DoNotOptimize(elements.data());
    }
}

// One parse on a window that lists one selected device, as after the user picked it.
void BM_ParseReplyRecords(benchmark::State& state, const std::string& recordPart) {
    for (auto _ : state) {
        model::DeviceTable devices;
        devices.Append("Storage-1", "192.168.1.20");
        testing::FakeReplyView view;
        view.deviceItems.push_back("Storage-1");
        view.selectedIndex = 0;
        benchmark::DoNotOptimize(protocol::ParseReplyRecords(recordPart, view, devices));
    }
}

std::vector<std::string> TenThousandAddresses() {
    std::vector<std::string> addresses;
    for (int i = 0; i < 10000; ++i) {
        addresses.push_back("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
    }
    return addresses;
}

void BM_DeviceTableAppend10000(benchmark::State& state) {
    const std::vector<std::string> addresses = TenThousandAddresses();
    for (auto _ : state) {
        model::DeviceTable devices;
        for (const std::string& address : addresses) {
            if (!devices.IsKnownAddress(address)) {
                devices.Append("device", address);
            }
        }
        benchmark::DoNotOptimize(devices.Count());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

// The baseline: the same appends with the known-address test as a scan over every entry.
void BM_LinearScanAppend10000(benchmark::State& state) {
    const std::vector<std::string> addresses = TenThousandAddresses();
    for (auto _ : state) {
        std::vector<model::TDeviceInfo> entries;
        for (const std::string& address : addresses) {
            const bool known =
                std::any_of(entries.begin(), entries.end(),
                            [&](const model::TDeviceInfo& entry) { return entry.LanIP == address; });
            if (!known) {
                model::TDeviceInfo& entry = entries.emplace_back();
                entry.Name = "device";
                entry.Address = address;
                entry.LanIP = address;
            }
        }
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

std::string FullRecordPart() {
    return FullReply().substr(1 + protocol::TokenLength);
}

const std::string ExampleScan = testing::ExampleScanReply();
const std::string ExampleGetRecords = testing::ExampleGetRecordPart();

}  // namespace

BENCHMARK_CAPTURE(BM_CopyDatagram, example_scan_reply, ExampleScan);
BENCHMARK_CAPTURE(BM_ReplyIntake, example_scan_reply, ExampleScan);
BENCHMARK_CAPTURE(BM_IntakeIntoFullTrace, example_scan_reply, ExampleScan);
BENCHMARK_CAPTURE(BM_RenderTraceLines, example_scan_reply, ExampleScan);
BENCHMARK_CAPTURE(BM_CopyDatagram, reply_8192, FullReply());
BENCHMARK_CAPTURE(BM_ReplyIntake, reply_8192, FullReply());
BENCHMARK_CAPTURE(BM_IntakeIntoFullTrace, reply_8192, FullReply());
BENCHMARK_CAPTURE(BM_RenderTraceLines, reply_8192, FullReply());
BENCHMARK_CAPTURE(BM_SplitRecordPart, example_get_reply, ExampleGetRecords);
BENCHMARK_CAPTURE(BM_ParseReplyRecords, example_get_reply, ExampleGetRecords);
BENCHMARK_CAPTURE(BM_SplitRecordPart, folders_8192, FullRecordPart());
BENCHMARK_CAPTURE(BM_ParseReplyRecords, folders_8192, FullRecordPart());
BENCHMARK(BM_LinearScanAppend10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceTableAppend10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
