#include "ui/ProgressDialog.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ui/DialogFrame.h"

namespace corvane::ui {
namespace {

void CheckRange(int maximum, int minimum) {
    // The bar starts at 0 to 100; its maximum is set first, then its minimum, and neither may leave
    // the maximum below the minimum.
    if (maximum < 0 || minimum > maximum) {
        throw std::invalid_argument("Invalid progress bar range " + std::to_string(minimum) + " to " +
                                    std::to_string(maximum));
    }
}

// Lets the window system map the dialog and redraw what it uncovers, while everything that could act
// stays queued: input (kept in the window system's queue), timers and socket notifiers. Posted events
// do run here; the main window refuses its commands while a wait is going on.
void PaintOnly() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

}  // namespace

TfrmProgressBarDlg::TfrmProgressBarDlg(QWidget* centreOver)
    : QDialog(centreOver, DialogFrameFlags), ProgressBar1(new QProgressBar(this)) {
    SetUpDialogFrame(*this, QStringLiteral("TfrmProgressBarDlg"), 354, 36);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(30, 8, 300, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}

void TfrmProgressBarDlg::ShowTimedProgress(const QString& title, int maximum, int minimum,
                                           std::uint32_t delayMs, QWidget* centreOver,
                                           const std::function<void()>& meanwhile, net::Clock* clock) {
    net::Clock& sleeper = clock != nullptr ? *clock : net::SystemClock();
    CheckRange(maximum, minimum);
    TfrmProgressBarDlg dialog(centreOver);
    dialog.setWindowTitle(title);
    dialog.ProgressBar1->setMaximum(maximum);
    dialog.ProgressBar1->setMinimum(minimum);
    dialog.show();
    PaintOnly();
    // 64 bits, so that a maximum of INT_MAX still ends the loop.
    for (std::int64_t position = minimum; position <= maximum; ++position) {
        if (meanwhile) {
            for (std::uint32_t slept = 0; slept < delayMs;) {
                const std::uint32_t slice = std::min(SliceMs, delayMs - slept);
                sleeper.Sleep(std::chrono::milliseconds(slice));
                slept += slice;
                meanwhile();
            }
        } else {
            sleeper.Sleep(std::chrono::milliseconds(delayMs));
        }
        dialog.ProgressBar1->setValue(static_cast<int>(position));
        dialog.repaint();
        PaintOnly();
    }
}

}  // namespace corvane::ui
