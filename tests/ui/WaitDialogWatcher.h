#pragma once

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QStringList>

#include <vector>

#include "ui/ProgressDialog.h"

namespace corvane::testing {

// Watches every timed wait dialog while it lives: the titles it was shown with, and each position its
// bar was painted at (repeats of one position counted once).
class WaitDialogWatcher : public QObject {
  public:
    WaitDialogWatcher() { qApp->installEventFilter(this); }
    ~WaitDialogWatcher() override { qApp->removeEventFilter(this); }

    QStringList shownTitles;
    std::vector<int> paintedPositions;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<ui::TfrmProgressBarDlg*>(watched)) {
                shownTitles << dialog->windowTitle();
            }
        } else if (event->type() == QEvent::Paint) {
            auto* bar = qobject_cast<QProgressBar*>(watched);
            if (bar != nullptr && qobject_cast<ui::TfrmProgressBarDlg*>(bar->window()) != nullptr &&
                (paintedPositions.empty() || paintedPositions.back() != bar->value())) {
                paintedPositions.push_back(bar->value());
            }
        }
        return false;
    }
};

}  // namespace corvane::testing
