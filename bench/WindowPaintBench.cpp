// Painting the main window, whole (as when it is first shown) and under one of its buttons (as when the
// pointer comes onto it), beside a plain window of the same size. On Qt's offscreen platform: nothing
// reaches a screen, and the window is never activated, so it sends nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "net/UdpEndpoint.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

namespace {

void BM_Paint(benchmark::State& state, QWidget* window, QRect area) {
    for (auto _ : state) {
        const QPixmap painted = window->grab(area);
        benchmark::DoNotOptimize(painted.cacheKey());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    corvane::net::UdpEndpoint endpoint;
    corvane::ui::DesktopMessageBoxes boxes;
    corvane::ui::TfrmMain corvane(endpoint, boxes);
    QWidget plain;
    plain.setFixedSize(corvane.size());
    const QRect whole(QPoint(0, 0), corvane.size());
    const QRect button = corvane.Btn_Refresh->geometry();

    benchmark::RegisterBenchmark("BM_PaintWindow/plain_window", BM_Paint, &plain, whole)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintWindow/corvane", BM_Paint, &corvane, whole)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintButtonArea/plain_window", BM_Paint, &plain, button)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintButtonArea/corvane", BM_Paint, &corvane, button)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
