#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

#include "net/Clock.h"

class QProgressBar;

namespace corvane::ui {

// A caption over a progress bar that steps from a minimum to a maximum at a fixed pace while the
// calling thread waits.
class TfrmProgressBarDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmProgressBarDlg(QWidget* centreOver);

    // Shows a fresh dialog titled title and, for every position p from minimum to maximum, sleeps
    // delayMs, sets the bar to p and repaints; then releases the dialog. The calling thread handles no
    // input, timer or socket event meanwhile: they wait until the call has returned. Throws
    // std::invalid_argument, before showing anything, for a negative maximum or a minimum above it.
    // meanwhile, when given, runs every few milliseconds of the wait, whose sleep it cuts into slices: the
    // one piece of work that goes on during the wait. clock, the system's by default, holds the thread.
    static void ShowTimedProgress(const QString& title, int maximum, int minimum, std::uint32_t delayMs,
                                  QWidget* centreOver = nullptr, const std::function<void()>& meanwhile = {},
                                  net::Clock* clock = nullptr);

    // The longest slice of the wait's sleep between two runs of meanwhile.
    static constexpr std::uint32_t SliceMs = 4;

    QProgressBar* ProgressBar1;
};

}  // namespace corvane::ui
