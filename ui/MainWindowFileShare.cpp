// Btn_FileShare: the selected device's shares in the desktop's file manager, the folder row selected in
// UsbList or, with none selected, the list of the device's shares. It is enabled exactly when
// Btn_Access is and there is an address to open, and its tooltip is that address.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include "net/DeviceText.h"
#include "net/ShareAddress.h"
#include "ui/CaptionTable.h"
#include "ui/ImageButton.h"
#include "ui/IsolatedText.h"
#include "ui/MainWindow.h"
#include "ui/MenuTexts.h"
#include "ui/MessageBoxes.h"

namespace corvane::ui {

std::optional<QString> TfrmMain::ShareAddressOf(int deviceIndex, const QString& folder) const {
    const model::TDeviceInfo* device = Devices.At(deviceIndex);
    if (device == nullptr) {
        return std::nullopt;
    }
    // The selected device's LAN IP is the one on screen; another device's is the one its table holds.
    const QString lanIp =
        deviceIndex == SelectedDeviceIndex() ? Edt_LAN_IP->text() : net::FromDevice(device->LanIP);
    // A device that told no LAN IP has not told where its shares are.
    if (lanIp.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return net::ShareAddress(lanIp, net::FromDevice(device->Address), folder);
}

QString TfrmMain::FolderRowName(int row) const {
    const QTableWidgetItem* caption = UsbList->item(row, 0);
    return caption == nullptr ? QString() : caption->text();
}

int TfrmMain::SelectedFolderRow() const {
    const QList<QTableWidgetItem*> selected = UsbList->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

std::optional<QString> TfrmMain::FileShareAddress() const {
    const int row = SelectedFolderRow();
    return ShareAddressOf(SelectedDeviceIndex(), row < 0 ? QString() : FolderRowName(row));
}

void TfrmMain::UpdateFileShare() {
    const std::optional<QString> address = FileShareAddress();
    Btn_FileShare->setEnabled(Btn_Access->isEnabled() && address.has_value());
    Btn_FileShare->SetPlainHint(address.value_or(QString()));
}

void TfrmMain::Btn_FileShareClick() {
    if (const std::optional<QString> address = FileShareAddress()) {
        OpenShare(*address);
    }
}

void TfrmMain::OpenShare(const QString& address) {
    auto done = [this, address](const net::ShareOpening& outcome) {
        if (!outcome.opened) {
            TellNotOpened(ShareNotOpenedText, address);
        }
    };
    if (openShare_) {
        openShare_(address, done);
    } else {
        net::OpenShare(address, this, done);
    }
}

void TfrmMain::TellNotOpened(const MenuText& text, const QString& address) {
    // The Refresh wait holds the window's boxes as it holds its commands.
    if (inTimedWait_) {
        notOpened_.emplace_back(&text, address);
        return;
    }
    RunHandler([this, &text, &address] { ShowNotOpened(text, address); });
}

void TfrmMain::ShowNotOpened(const MenuText& text, const QString& address) {
    boxes_.ShowPlainMessage(QString::fromUtf8(PickByLanguage(LanguageIndex, text)) + QStringLiteral("\n\n") +
                            IsolatedDeviceText(address));
}

// Return on a folder row opens that folder, as the button would with the row selected; a double click
// stays the in-place edit of its name.
bool TfrmMain::FolderRowKey(const QKeyEvent& key) {
    const bool enterKey = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // A Return that ends an edit of the name comes on from the editor, which has the focus then.
    if (!enterKey || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !UsbList->hasFocus()) {
        return false;
    }
    const int row = UsbList->currentRow();
    if (key.isAutoRepeat() || row < 0) {
        return true;
    }
    if (const std::optional<QString> address = ShareAddressOf(SelectedDeviceIndex(), FolderRowName(row))) {
        RunHandler([this, &address] { OpenShare(*address); });
    }
    return true;
}

}  // namespace corvane::ui
