// A search that nobody answers is told inside the empty device list, so that it does not look like a
// network without devices.
#include <QTimer>

#include "ui/CaptionTable.h"
#include "ui/MainWindow.h"

namespace corvane::ui {

void TfrmMain::AwaitAnswers(std::chrono::milliseconds wait) {
    noAnswerWait_->start(wait);
}

void TfrmMain::NoAnswerWaitTimeout() {
    if (List_Device->count() == 0) {
        List_Device->SetEmptyNotice(
            QString::fromUtf8(NoAnswerNotice[static_cast<std::size_t>(LanguageOfItem(LanguageIndex))]));
    }
}

}  // namespace corvane::ui
