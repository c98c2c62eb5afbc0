// The interface language: the sixteen captions from the caption table, and the accessible names that
// assistive tools read, which follow the captions.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <array>
#include <utility>

#include "ui/CaptionTable.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"

namespace corvane::ui {

// Until FormActivate has set ActivatedFlag the captions stay as they are. An index of -1, when no
// item is current, leaves LanguageIndex alone, and the captions are then written again in the last
// language chosen.
void TfrmMain::Language_ComboboxChange() {
    if (ActivatedFlag != QLatin1String("Y")) {
        return;
    }
    const int itemIndex = Language_Combobox->currentIndex();
    if (itemIndex >= 0 && itemIndex < LanguageCount) {
        LanguageIndex = static_cast<std::uint8_t>(itemIndex);
    }
    if (LanguageIndex < LanguageCount) {
        SetCaptions(LanguageIndex);
    }
}

void TfrmMain::SetCaptions(int language) {
    for (const CaptionRow& row : CaptionTable) {
        const QString text = QString::fromUtf8(row.text[static_cast<std::size_t>(language)]);
        if (row.headerColumn >= 0) {
            UsbList->horizontalHeaderItem(row.headerColumn)->setText(text);
        } else if (auto* label = findChild<QLabel*>(QString::fromLatin1(row.control))) {
            label->setText(text);
            FitLabelToText(label);
        } else if (auto* box = findChild<QGroupBox*>(QString::fromLatin1(row.control))) {
            box->setTitle(text);
        }
    }
    FitListsBelowCaptions();
    if (!List_Device->EmptyNotice().isEmpty()) {
        List_Device->SetEmptyNotice(NoAnswerNoticeIn(language));
    }
    NameControlsByCaptions();
}

void TfrmMain::NameControlsByCaptions() {
    const std::array<std::pair<QWidget*, QLabel*>, 10> labelled = {{
        {Btn_Refresh, Lab_Refresh_List},
        {Btn_Access, Lab_Access_via_web},
        {Btn_FileShare, Lab_File_Share},
        {Btn_About, Lab_About},
        {Btn_Quit, Lab_Quit},
        {Edt_WAN_IP, Lab_WAN_IP},
        {Edt_WAN_MAC, Lab_WAN_MAC},
        {Edt_LAN_IP, Lab_LAN_IP},
        {Edt_LAN_MAC, Lab_LAN_MAC},
        {Language_Combobox, Lab_Language},
    }};
    for (const auto& [control, label] : labelled) {
        control->setAccessibleName(label->text());
    }
    List_Device->setAccessibleName(GBX_Device_List->title());
    UsbList->setAccessibleName(GBX_USB_Information->title());
}

}  // namespace corvane::ui
