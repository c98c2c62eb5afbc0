// Every datagram the endpoint receives comes here: its trace, the checks against the current tokens,
// the records of an accepted reply, and what follows a detail reply.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include "protocol/RecordParser.h"
#include "protocol/ReplyIntake.h"
#include "protocol/TextRoutines.h"
#include "ui/CaptionTable.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

namespace corvane::ui {

void TfrmMain::IdUDPServer1UDPRead(const std::string& datagram, const net::Binding& binding) {
    try {
        protocol::IntakeCheck check =
            protocol::CheckDatagram(datagram, binding.ip, binding.port, ScanToken, DetailToken);
        Memo1.Add(std::move(check.trace));
        if (check.verdict != protocol::DatagramVerdict::Accepted) {
            return;
        }
        if (!protocol::ParseReplyRecords(check.recordPart, *this, Devices, true)) {
            return;
        }

        if (!JvProgressBar1->isHidden()) {
            // The reply ends the detail query that is running.
            JvProgressBar1->hide();
            Btn_Access->setEnabled(true);
            List_Device->setEnabled(true);
            JvTimer1->stop();
        }
        if (DetailMode) {
            Btn_Access->setEnabled(true);
            const std::string lanIp = Edt_LAN_IP->text().toLocal8Bit().toStdString();
            if (UsbList->rowCount() == 0 && !protocol::IsBlank(lanIp)) {
                ShowDiskNotice();
            }
        }
    } catch (...) {
        // A datagram that cannot be handled is given up without a word; receiving goes on.
    }
}

// A device that reports a LAN address but no folder has a disk that was never set up.
void TfrmMain::ShowDiskNotice() {
    switch (Language_Combobox->currentIndex()) {
        case SimplifiedChinese:
            ShowMessageDialog(QStringLiteral("讯息"), QStringLiteral("硬盘尚未初始化"));
            break;
        case TraditionalChinese:
            ShowMessageDialog(QStringLiteral("訊息"), QStringLiteral("硬碟尚未初始化"));
            break;
        default:
            boxes_.ShowPlainMessage(QStringLiteral("HDD is not initialized"));
            break;
    }
}

}  // namespace corvane::ui
