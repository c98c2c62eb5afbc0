// What follows an accepted reply, once the search session has traced it, checked it against the current
// tokens and read its records.
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include "net/DeviceText.h"
#include "protocol/TextRoutines.h"
#include "ui/CaptionTable.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

namespace corvane::ui {

void TfrmMain::IdUDPServer1UDPRead(const net::SearchSession::Answer& answer) {
    try {
        // An answer to the search from a device already listed tells nothing new: it must not end a
        // detail query nor bring its notice back.
        if (!answer.parsed || answer.repeatsAnAnswer) {
            return;
        }
        if (!JvProgressBar1->isHidden()) {
            // The reply ends the detail query that is running.
            JvProgressBar1->hide();
            Btn_Access->setEnabled(true);
            UnlockDeviceList();
            JvTimer1->stop();
        }
        if (DetailMode) {
            Btn_Access->setEnabled(true);
            if (UsbList->rowCount() == 0 && !protocol::IsBlank(net::ToDevice(Edt_LAN_IP->text()))) {
                ShowDiskNotice();
            }
        }
    } catch (...) {
        // A datagram that cannot be handled is given up without a word; receiving goes on.
    }
}

// A device that reports a LAN address but no folder has a disk that was never set up.
void TfrmMain::ShowDiskNotice() {
    const int itemIndex = Language_Combobox->currentIndex();
    const QString text = QString::fromUtf8(
        PickByLanguage(itemIndex, {"HDD is not initialized", "硬盘尚未初始化", "硬碟尚未初始化"}));
    // English goes through the plain box; the Chinese texts need the program's own dialog.
    if (LanguageOfItem(itemIndex) == English) {
        boxes_.ShowPlainMessage(text);
    } else {
        ShowMessageDialog(QString::fromUtf8(PickByLanguage(itemIndex, {"", "讯息", "訊息"})), text);
    }
}

}  // namespace corvane::ui
