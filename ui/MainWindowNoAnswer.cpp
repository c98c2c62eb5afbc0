// A search that nobody answers is told inside the empty device list, so that it does not look like a
// network without devices.
#include <QTimer>

#include "ui/CaptionTable.h"
#include "ui/MainWindow.h"
#include "ui/ManualPage.h"

namespace corvane::ui {

void TfrmMain::AwaitAnswers(std::chrono::milliseconds wait) {
    noAnswerWait_->start(wait);
}

void TfrmMain::NoAnswerWaitTimeout() {
    if (List_Device->count() == 0) {
        List_Device->SetEmptyNotice(NoAnswerNoticeIn(LanguageOfItem(LanguageIndex)));
    }
}

QString TfrmMain::NoAnswerNoticeIn(int language) const {
    return NoAnswerNoticeText(language, manualPageInstalled_.value_or(ManualPageInstalled()));
}

}  // namespace corvane::ui
