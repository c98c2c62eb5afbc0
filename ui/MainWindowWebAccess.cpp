// Btn_Access: the selected device's management page, and its address as the button's tooltip.
#include "net/DeviceText.h"
#include "net/WebAddress.h"
#include "ui/DesktopOpener.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"
#include "ui/MenuTexts.h"
#include "ui/MessageBoxes.h"

namespace corvane::ui {

void TfrmMain::Btn_AccessClick() {
    if (Devices.Empty()) {
        boxes_.ShowPlainMessage(QStringLiteral("access IP address not found"));
        return;
    }
    const model::TDeviceInfo* device = SelectedDevice();
    if (device == nullptr) {
        return;
    }
    OpenManagementPage(net::FromDevice(device->AccessUrl));
}

void TfrmMain::OpenManagementPage(const QString& address) {
    const std::optional<QString> page = net::WebAddress(address);
    if (!page) {
        boxes_.ShowPlainMessage(QStringLiteral("access address is not a web address: ") + address);
        return;
    }
    // The opener's verdict comes later; meanwhile the window goes on.
    auto done = [this, page = *page](const net::ShareOpening& outcome) {
        if (!outcome.opened) {
            TellNotOpened(PageNotOpenedText, page);
        }
    };
    if (openUrl_) {
        openUrl_(*page, done);
    } else {
        OpenWithDesktop(*page, this, done);
    }
}

// The tooltip keeps the address of the device selected when the pointer came, until it leaves.
void TfrmMain::Btn_AccessMouseEnter() {
    const model::TDeviceInfo* device = SelectedDevice();
    if (device == nullptr) {
        return;
    }
    Btn_Access->SetPlainHint(net::FromDevice(device->AccessUrl));
}

void TfrmMain::Btn_AccessMouseLeave() {
    Btn_Access->SetPlainHint(QString());
}

}  // namespace corvane::ui
