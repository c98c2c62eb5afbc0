// One full-size reply of new folder records, behind the current scan token, arriving at the real window
// while a device is selected, beside the same reply at a window whose folder view is still empty. Anyone
// who saw the scan broadcast can send such replies; the figure shows what each one costs once many have
// arrived. On Qt's offscreen platform, over the tests' fake endpoint: nothing is sent.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTableWidget>

#include <string>

#include "WindowHarness.h"

namespace {

using namespace corvane;

// Folder records named prefix-0, prefix-1, ... up to the 8192 bytes that Corvane receives.
std::string FullFolderReply(const std::string& token, const std::string& prefix) {
    std::string part;
    for (int folder = 0;; ++folder) {
        std::string record = testing::Record(
            "HDDSPACE",
            testing::SubFields(
                {{"FOLDER", prefix + "-" + std::to_string(folder)}, {"SPACE", "1"}, {"FREE", "1"}}));
        record += protocol::ETX;
        if (1 + protocol::TokenLength + part.size() + record.size() + 1 > protocol::MaxDatagramSize) {
            break;
        }
        part += record;
    }
    part += protocol::EOT;
    return testing::Reply(token, part);
}

void BM_FolderReplyIntoWindow(benchmark::State& state) {
    testing::WindowHarness harness;
    harness.Activate();
    harness.ReceiveScanReply("Store1", "10.66.1.20");
    harness.window->List_Device->setCurrentRow(0);
    for (int filler = 0; harness.window->UsbList->rowCount() < state.range(0); ++filler) {
        const int before = harness.window->UsbList->rowCount();
        harness.endpoint.Receive(
            FullFolderReply(harness.window->ScanToken, "earlier" + std::to_string(filler)));
        if (harness.window->UsbList->rowCount() == before) {
            state.SkipWithError("the folder list holds no more rows: ask for fewer");
            return;
        }
    }
    const int rows = harness.window->UsbList->rowCount();
    const std::string reply = FullFolderReply(harness.window->ScanToken, "new");
    for (auto _ : state) {
        harness.endpoint.Receive(reply);
        state.PauseTiming();
        harness.window->UsbList->setRowCount(rows);
        state.ResumeTiming();
    }
    state.counters["rows_before"] = rows;
}

}  // namespace

BENCHMARK(BM_FolderReplyIntoWindow)->Arg(0)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
