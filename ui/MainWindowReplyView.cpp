// The record parser's view of the window. Device texts arrive as bytes and are shown decoded (UTF-8,
// else GB18030); what the parser reads back comes from the controls: the bytes received while a
// control still shows them, else the bytes of what it shows.
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTextDocument>

#include "net/DeviceText.h"
#include "ui/FolderCaptionIndex.h"
#include "ui/IsolatedText.h"
#include "ui/MainWindow.h"

namespace corvane::ui {
namespace {

constexpr int FolderColumnCount = 3;
// Where a folder row keeps how many sub-items it has been given, visible or not.
constexpr int SubItemCountRole = Qt::UserRole;
// Where an address field keeps the bytes it was given.
constexpr const char* FieldBytesProperty = "deviceBytes";

}  // namespace

int TfrmMain::SelectedDeviceIndex() const {
    const QList<QListWidgetItem*> selected = List_Device->selectedItems();
    return selected.isEmpty() ? -1 : List_Device->row(selected.front());
}

// The item tells its device's address, in its tooltip and to a screen reader, so that two devices of
// one name are told apart and a name that the list clips can be read whole. Neither text can turn the
// other round: a name holding a right-to-left override shows the address as it is.
void TfrmMain::AppendDeviceItem(const std::string& name, const std::string& address) {
    auto* item = new QListWidgetItem(net::FromDevice(name));
    const QString told =
        IsolatedDeviceText(item->text()) + u'\n' + IsolatedDeviceText(net::FromDevice(address));
    item->setData(Qt::AccessibleDescriptionRole, told);
    // Written out as markup: the name's own markup is shown rather than obeyed, and a long name wraps.
    item->setToolTip(Qt::convertFromPlainText(told));
    List_Device->addItem(item);
}

QLineEdit* TfrmMain::DetailFieldEdit(protocol::DetailField field) const {
    switch (field) {
        case protocol::DetailField::LanIp:
            return Edt_LAN_IP;
        case protocol::DetailField::LanMac:
            return Edt_LAN_MAC;
        case protocol::DetailField::WanIp:
            return Edt_WAN_IP;
        case protocol::DetailField::WanMac:
            return Edt_WAN_MAC;
    }
    return Edt_LAN_IP;
}

void TfrmMain::SetDetailField(protocol::DetailField field, const std::string& text) {
    QLineEdit* edit = DetailFieldEdit(field);
    edit->setProperty(FieldBytesProperty, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    edit->setText(net::FromDevice(text));
}

std::string TfrmMain::DetailFieldText(protocol::DetailField field) const {
    const QLineEdit* edit = DetailFieldEdit(field);
    return net::BytesShown(edit->text(), edit->property(FieldBytesProperty).toByteArray().toStdString());
}

bool TfrmMain::HasFolderRow(const std::string& caption) const {
    return folderCaptions_->Contains(caption);
}

std::size_t TfrmMain::FolderRowCount() const {
    return static_cast<std::size_t>(UsbList->rowCount());
}

int TfrmMain::AppendFolderRow() {
    const int row = UsbList->rowCount();
    UsbList->insertRow(row);
    // Only the folder's name can be edited in place.
    auto* caption = new QTableWidgetItem();
    caption->setData(SubItemCountRole, 0);
    UsbList->setItem(row, 0, caption);
    for (int column = 1; column < FolderColumnCount; ++column) {
        auto* cell = new QTableWidgetItem();
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        UsbList->setItem(row, column, cell);
    }
    return row;
}

void TfrmMain::SetFolderRowCaption(int row, const std::string& caption) {
    FolderCaptionIndex::SetCaption(UsbList->item(row, 0), caption);
}

std::string TfrmMain::FolderRowCaption(int row) const {
    return FolderCaptionIndex::CaptionBytes(UsbList->item(row, 0));
}

void TfrmMain::AppendFolderRowSubItem(int row, const std::string& text) {
    // Sub-items fill the second and third columns in turn; any further ones have no column to show in.
    QTableWidgetItem* caption = UsbList->item(row, 0);
    const int subItems = caption->data(SubItemCountRole).toInt();
    caption->setData(SubItemCountRole, subItems + 1);
    const int column = 1 + subItems;
    if (column < FolderColumnCount) {
        UsbList->item(row, column)->setText(net::FromDevice(text));
    }
}

// Told once a search in the trace, not once a record: a flood would otherwise push out every other line.
void TfrmMain::DroppedOverBound(protocol::Bound bound) {
    const bool devices = bound == protocol::Bound::DevicesPerSearch;
    bool& traced = devices ? devicesDroppedTraced_ : foldersDroppedTraced_;
    if (traced) {
        return;
    }
    traced = true;
    Memo1.Add(devices ? "Devices beyond " + std::to_string(protocol::MaxDevicesPerSearch) +
                            " in one search are dropped."
                      : "Folders beyond " + std::to_string(protocol::MaxFoldersPerDevice) +
                            " of one device are dropped.");
}

}  // namespace corvane::ui
