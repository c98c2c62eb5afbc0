// Selecting a device: its details from the table when they have arrived, otherwise the detail query
// with its running indicator, which the answer or the 41st tick of JvTimer1 ends.
#include <QAccessible>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include <utility>

#include "net/QueryTimes.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"

namespace corvane::ui {

const model::TDeviceInfo* TfrmMain::SelectedDevice() const {
    return Devices.At(SelectedDeviceIndex());
}

void TfrmMain::SetDetailTickInterval(std::chrono::milliseconds interval) {
    JvTimer1->setInterval(interval);
}

void TfrmMain::List_DeviceClick() {
    const model::TDeviceInfo* device = SelectedDevice();
    if (List_Device->count() == 0 || device == nullptr) {
        return;
    }
    // The search has been answered well enough for the user to pick; more copies of its request would
    // only bring answers that interrupt what the user is doing.
    session_.StopCopies();
    if (device->DetailsKnown) {
        ShowKnownDetails(*device);
        return;
    }

    TickCount = 0;
    Btn_Access->setEnabled(false);
    Edt_LAN_MAC->clear();
    Edt_LAN_IP->clear();
    Edt_WAN_MAC->clear();
    Edt_WAN_IP->clear();
    DetailMode = true;
    UsbList->setRowCount(0);
    // A copy: replies handled while the listener reopens may grow Devices under the reference.
    const std::string address = device->Address;
    session_.QueryDetails(SelectedDeviceIndex(), address, ListenPort, [this] {
        // Running before the datagram leaves, so that even an instant answer finds the query started.
        JvProgressBar1->setValue(0);
        JvProgressBar1->show();
        JvTimer1->start();
        LockDeviceList();
    });
}

void TfrmMain::LockDeviceList() {
    const bool listHadFocus = focusWidget() == List_Device;
    List_Device->setEnabled(false);
    // Qt has handed the focus on to the next control (or to none); remember where, to take it back.
    listLentFocus_ = listHadFocus;
    focusLentTo_ = focusWidget();
}

void TfrmMain::UnlockDeviceList() {
    List_Device->setEnabled(true);
    // The user who picked a device with the arrow keys goes on in the list, unless the focus was
    // moved on meanwhile.
    if (std::exchange(listLentFocus_, false) && focusWidget() == focusLentTo_) {
        List_Device->setFocus(Qt::OtherFocusReason);
        // The focus was away and back within moments, and a screen reader may have let the picked
        // item's own announcement go by for the newer ones: it is the item that has the focus now.
        if (List_Device->currentRow() >= 0) {
            QAccessibleEvent focused(List_Device, QAccessible::Focus);
            focused.setChild(List_Device->currentRow());
            QAccessible::updateAccessibility(&focused);
        }
    }
    focusLentTo_ = nullptr;
}

void TfrmMain::ShowKnownDetails(const model::TDeviceInfo& device) {
    SetDetailField(protocol::DetailField::LanMac, device.LanMac);
    SetDetailField(protocol::DetailField::LanIp, device.LanIP);
    SetDetailField(protocol::DetailField::WanMac, device.WanMac);
    SetDetailField(protocol::DetailField::WanIp, device.WanIP);
    UsbList->setRowCount(0);
    for (const model::TUsbInfo& folder : device.Folders) {
        const int row = AppendFolderRow();
        SetFolderRowCaption(row, folder.Folder);
        AppendFolderRowSubItem(row, folder.Space);
        AppendFolderRowSubItem(row, folder.FreeSpace);
    }
}

// The indicator shows that the window is waiting, not how far it has got.
void TfrmMain::JvTimer1Timer() {
    const int position = JvProgressBar1->value();
    JvProgressBar1->setValue(position == JvProgressBar1->maximum() ? 0 : position + 1);
    ++TickCount;
    if (TickCount > net::TicksBeforeGivingUp) {
        JvProgressBar1->hide();
        UnlockDeviceList();
        JvTimer1->stop();
    }
}

}  // namespace corvane::ui
