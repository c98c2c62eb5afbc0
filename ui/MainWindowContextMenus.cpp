// The context menus of the two lists (right click, the Menu key, Shift+F10): a device's addresses to
// copy, its management page and its shares; a folder's share to open or its address to copy.
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTableWidget>

#include "net/DeviceText.h"
#include "ui/MainWindow.h"
#include "ui/MenuTexts.h"
#include "ui/TextCopy.h"

namespace corvane::ui {

void TfrmMain::SetUpContextMenus() {
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(List_Device), static_cast<QAbstractItemView*>(UsbList)}) {
        // A right click reaches the viewport, the Menu key the list itself.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        // Shift+F10 is the other key for a context menu.
        auto* shortcut =
            new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), view, nullptr, nullptr, Qt::WidgetShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, view, [view] {
            QContextMenuEvent asked(QContextMenuEvent::Keyboard, QPoint(), view->mapToGlobal(QPoint()));
            QCoreApplication::sendEvent(view, &asked);
        });
    }
}

// A right click opens the menu of the row under the pointer, none below the rows; a key opens that of
// the current row, where the focus frame is.
bool TfrmMain::ContextMenuAsked(QAbstractItemView& view, const QContextMenuEvent& asked) {
    QPoint at;
    int row = -1;
    if (asked.reason() == QContextMenuEvent::Mouse) {
        at = view.viewport()->mapFromGlobal(asked.globalPos());
        row = view.indexAt(at).row();
        SelectRowOfMenu(view, row);
    } else {
        const QModelIndex current = view.currentIndex();
        at = view.visualRect(current).center();
        row = current.row();
    }
    RunHandler([&] {
        if (&view == List_Device) {
            ShowDeviceMenu(row, at);
        } else {
            ShowFolderMenu(row, at);
        }
    });
    return true;
}

// A right click selects the row it is on, as a left click would, so that the menu acts on the row the
// window highlights: a device is selected with all a selection does (its details, or their query).
void TfrmMain::SelectRowOfMenu(QAbstractItemView& view, int row) {
    if (row < 0 || view.selectionModel()->isRowSelected(row, QModelIndex())) {
        return;
    }
    view.setCurrentIndex(view.model()->index(row, 0));
    if (&view == List_Device) {
        RunHandler([this] { List_DeviceClick(); });
    }
}

QMenu* TfrmMain::NewContextMenu(const char* name) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

// An entry whose text is chosen by the interface language; it is disabled where there is nothing to do.
void TfrmMain::AddMenuEntry(QMenu& menu, const MenuText& text, bool enabled, std::function<void()> action) {
    QAction* entry = menu.addAction(QString::fromUtf8(PickByLanguage(LanguageIndex, text)));
    entry->setEnabled(enabled);
    connect(entry, &QAction::triggered, this, [this, action = std::move(action)] { RunHandler(action); });
}

// What the entries do is decided when the menu opens: a device listed or a folder shown meanwhile does
// not change what the user chose from. Away from any device, the menu offers the search alone.
void TfrmMain::ShowDeviceMenu(int row, const QPoint& at) {
    const model::TDeviceInfo* device = Devices.At(row);
    if (device == nullptr) {
        QMenu* menu = NewContextMenu("DeviceMenu");
        AddMenuEntry(*menu, SearchAnotherNetworkText, true, [this] { SearchAnotherNetwork(); });
        menu->popup(List_Device->viewport()->mapToGlobal(at));
        return;
    }
    const QString address = net::FromDevice(device->Address);
    const QString lanMac = net::FromDevice(device->LanMac);
    const QString page = net::FromDevice(device->AccessUrl);
    const std::optional<QString> shares = ShareAddressOf(row, QString());
    QMenu* menu = NewContextMenu("DeviceMenu");
    AddMenuEntry(*menu, CopyDeviceAddressText, !address.isEmpty(), [address] { CopyText(address); });
    AddMenuEntry(*menu, CopyLanMacText, !lanMac.isEmpty(), [lanMac] { CopyText(lanMac); });
    AddMenuEntry(*menu, CopyPageAddressText, !page.isEmpty(), [page] { CopyText(page); });
    AddMenuEntry(*menu, OpenManagementPageText, !page.isEmpty(), [this, page] { OpenManagementPage(page); });
    // As Access via web, the shares wait for the device's details: until then its LAN IP is only what
    // its search answer said.
    AddMenuEntry(*menu, OpenSharesText, device->DetailsKnown && shares.has_value(),
                 [this, shares] { OpenShare(shares.value()); });
    menu->addSeparator();
    AddMenuEntry(*menu, SearchAnotherNetworkText, true, [this] { SearchAnotherNetwork(); });
    menu->popup(List_Device->viewport()->mapToGlobal(at));
}

void TfrmMain::ShowFolderMenu(int row, const QPoint& at) {
    if (row < 0 || row >= UsbList->rowCount()) {
        return;
    }
    const std::optional<QString> share = ShareAddressOf(SelectedDeviceIndex(), FolderRowName(row));
    QMenu* menu = NewContextMenu("FolderMenu");
    AddMenuEntry(*menu, OpenFolderText, share.has_value(), [this, share] { OpenShare(share.value()); });
    AddMenuEntry(*menu, CopyShareAddressText, share.has_value(), [share] { CopyText(share.value()); });
    menu->popup(UsbList->viewport()->mapToGlobal(at));
}

}  // namespace corvane::ui
