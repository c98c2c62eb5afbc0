// The first search at the window's first activation, and Quit.
#include <QTimer>

#include "protocol/ControlBytes.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"

namespace corvane::ui {

// Runs at the first activation and again each time one of the window's own dialogs closes, until one
// run gets to its end: a run that fails (port 6666 taken, say) leaves ActivatedFlag empty.
void TfrmMain::FormActivate() {
    if (ActivatedFlag == QLatin1String("Y")) {
        return;
    }
    ListenPort = protocol::ProtocolPort;
    DetailMode = false;
    LanguageIndex = 0;
    ForgetDevices();
    session_.Start(firstSearchWait_, true, ListenPort);
    Btn_Access->setEnabled(false);
    Btn_FileShare->setEnabled(false);
    ActivatedFlag = QStringLiteral("Y");
    AwaitAnswers(firstSearchWait_);
}

void TfrmMain::SetActivationFallbackDelay(std::chrono::milliseconds delay) {
    activationFallback_->setInterval(delay);
}

// Stands in for the first activation that the desktop did not give; any later activation is handled as
// usual, and a first activation that comes after this one changes nothing.
void TfrmMain::ActivationFallbackTimeout() {
    if (activationSeen_) {
        return;
    }
    activationSeen_ = true;
    FormActivate();
}

void TfrmMain::Btn_QuitClick() {
    session_.StopCopies();
    IdUDPServer1.Deactivate();
    close();
}

}  // namespace corvane::ui
