// The Refresh command: forget every device, scan again, and hold the window for the devices' answers.
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <utility>

#include "ui/CaptionTable.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"
#include "ui/ProgressDialog.h"

namespace corvane::ui {
namespace {

constexpr std::chrono::milliseconds RefreshAnswersSettle{250};
// The wait steps its bar through the positions 0 to 100.
constexpr int RefreshSteps = 101;

}  // namespace

// For as long as it lives, datagrams stay in the endpoint, a running JvTimer1 is paused and the
// window refuses its handlers; afterwards all of it goes on, the datagrams in order of arrival.
class TfrmMain::TimedWaitHold {
  public:
    explicit TimedWaitHold(TfrmMain& window)
        : window_(window), timerWasRunning_(window.JvTimer1->isActive()) {
        window_.IdUDPServer1.SetDeliveryHeld(true);
        window_.JvTimer1->stop();
        window_.inTimedWait_ = true;
    }
    ~TimedWaitHold() {
        window_.inTimedWait_ = false;
        if (timerWasRunning_) {
            window_.JvTimer1->start();
        }
        try {
            window_.IdUDPServer1.SetDeliveryHeld(false);
        } catch (...) {
            // The read handler keeps its own failures; nothing else here can fail worth telling.
        }
    }
    TimedWaitHold(const TimedWaitHold&) = delete;
    TimedWaitHold& operator=(const TimedWaitHold&) = delete;

  private:
    TfrmMain& window_;
    bool timerWasRunning_;
};

void TfrmMain::Btn_RefreshClick() {
    Edt_LAN_MAC->clear();
    Edt_LAN_IP->clear();
    Edt_WAN_MAC->clear();
    Edt_WAN_IP->clear();
    DetailMode = false;
    ForgetDevices();
    session_.Start(RefreshSteps * refreshStepDelay_, true, ListenPort);
    Btn_Access->setEnabled(false);

    const QString title = QString::fromUtf8(
        PickByLanguage(Language_Combobox->currentIndex(), {"Search..", "查询..", "搜尋中.."}));
    {
        const TimedWaitHold hold(*this);
        // The copies of the SCAN and the sweep of a range go out during the wait, which holds every timer;
        // and the socket is read meanwhile into the session's own queue, so that junk filling the kernel's
        // queue cannot cost a late device its answer. The window shows them only after the wait.
        TfrmProgressBarDlg::ShowTimedProgress(
            title, RefreshSteps - 1, 0, static_cast<std::uint32_t>(refreshStepDelay_.count()), this,
            [this] {
                session_.SendDue();
                session_.TakeInHeld();
            },
            &session_.TheClock());
        Btn_FileShare->setEnabled(false);
    }
    session_.DeliverHeld();
    // The answers held during the wait are handed over as soon as the window is back in its event loop:
    // they get a moment to be listed before the list may say that none came.
    AwaitAnswers(RefreshAnswersSettle);
    for (const auto& [text, address] : std::exchange(notOpened_, {})) {
        ShowNotOpened(*text, address);
    }
    ActivateAfterOwnDialog();
}

}  // namespace corvane::ui
