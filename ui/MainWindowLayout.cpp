// The window's controls, laid out from tables of their positions and settings.
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

#include "net/QueryTimes.h"
#include "ui/CaptionTable.h"
#include "ui/FolderTable.h"
#include "ui/Fonts.h"
#include "ui/GroupBoxCaption.h"
#include "ui/ImageButton.h"
#include "ui/MainWindow.h"
#include "ui/Picture.h"

namespace corvane::ui {
namespace {

// A member of the window together with its name, which becomes the control's objectName.
#define CONTROL(member) &TfrmMain::member, #member

constexpr QColor Silver(0xC0, 0xC0, 0xC0);

// The pointer to member lets BuildControls store each new control in the window's own field while
// it loops over the table; the same holds for the other tables here.
struct PictureSpec {
    Picture* TfrmMain::*member;
    const char* name;
    QRect geometry;
    const char* resource;
};

struct ButtonSpec {
    ImageButton* TfrmMain::*member;
    const char* name;
    QRect geometry;
    const char* glyph;
};

// Where a label grows when its text needs more room than designed (a font wider than Tahoma).
enum class LabelPlace { CentredUnderButton, FromLeft, BeforeControl };

// The geometry is the smallest room a label gets, and its position is the anchor from which
// FitLabelToText lets it grow.
struct LabelSpec {
    QLabel* TfrmMain::*member;
    const char* name;
    QRect geometry;
    const char* text;
    int fontPixels;
    LabelPlace place;
};

struct LineSpec {
    QWidget* TfrmMain::*member;
    const char* name;
    QRect geometry;
};

struct EditSpec {
    QLineEdit* TfrmMain::*member;
    const char* name;
    QRect geometry;
};

// Image3 comes first, so that it lies lowest.
constexpr std::array<PictureSpec, 3> Pictures = {{
    {CONTROL(Image3), {0, 83, 741, 490}, ":/pictures/background.svg"},
    {CONTROL(Image1), {0, 0, 741, 70}, ":/pictures/banner.svg"},
    {CONTROL(Image2), {0, 70, 741, 13}, ":/pictures/strip.svg"},
}};

constexpr std::array<ButtonSpec, 5> Buttons = {{
    {CONTROL(Btn_Refresh), {8, 453, 120, 90}, ":/pictures/glyph-refresh.svg"},
    {CONTROL(Btn_Access), {156, 453, 120, 90}, ":/pictures/glyph-access.svg"},
    {CONTROL(Btn_FileShare), {305, 453, 120, 90}, ":/pictures/glyph-folder.svg"},
    {CONTROL(Btn_About), {453, 453, 120, 90}, ":/pictures/glyph-cubes.svg"},
    {CONTROL(Btn_Quit), {602, 453, 120, 90}, ":/pictures/glyph-power.svg"},
}};

// The texts are the English ones the window starts with. SetCaptions finds a label by its name, so
// renaming a member here also needs the caption table's entry to follow.
constexpr std::array<LabelSpec, 11> Labels = {{
    {CONTROL(Lab_Refresh_List), {40, 549, 57, 13}, "Refresh List", 11, LabelPlace::CentredUnderButton},
    {CONTROL(Lab_Access_via_web), {180, 549, 73, 13}, "Access via web", 11, LabelPlace::CentredUnderButton},
    {CONTROL(Lab_File_Share), {342, 549, 47, 13}, "File Share", 11, LabelPlace::CentredUnderButton},
    {CONTROL(Lab_About), {499, 549, 29, 13}, "About", 11, LabelPlace::CentredUnderButton},
    {CONTROL(Lab_Quit), {652, 549, 20, 13}, "Quit", 11, LabelPlace::CentredUnderButton},
    {CONTROL(Lab_Basic_Information), {252, 89, 83, 13}, "Basic Information", 11, LabelPlace::FromLeft},
    {CONTROL(Lab_WAN_IP), {264, 119, 48, 16}, "WAN IP:", 13, LabelPlace::FromLeft},
    {CONTROL(Lab_WAN_MAC), {264, 157, 63, 16}, "WAN MAC:", 13, LabelPlace::FromLeft},
    {CONTROL(Lab_LAN_IP), {264, 190, 42, 16}, "LAN IP:", 13, LabelPlace::FromLeft},
    {CONTROL(Lab_LAN_MAC), {264, 228, 57, 16}, "LAN MAC:", 13, LabelPlace::FromLeft},
    {CONTROL(Lab_Language), {532, 44, 55, 16}, "Language", 13, LabelPlace::BeforeControl},
}};

// A frame around the address rows, open at the top where Lab_Basic_Information sits.
constexpr std::array<LineSpec, 5> Lines = {{
    {CONTROL(Line001), {338, 96, 395, 1}},
    {CONTROL(Line002), {242, 296, 491, 1}},
    {CONTROL(Line003), {242, 96, 1, 201}},
    {CONTROL(Line004), {732, 96, 1, 201}},
    {CONTROL(Line005), {242, 96, 8, 1}},
}};

// Each field is centred on its label's row: Edt_WAN_IP spans 115 + 24 and Lab_WAN_IP 119 + 16,
// both with their middle at 127.
constexpr std::array<EditSpec, 4> Edits = {{
    {CONTROL(Edt_WAN_IP), {400, 115, 200, 24}},
    {CONTROL(Edt_WAN_MAC), {400, 153, 200, 24}},
    {CONTROL(Edt_LAN_IP), {400, 186, 200, 24}},
    {CONTROL(Edt_LAN_MAC), {400, 224, 200, 24}},
}};

struct ColumnSpec {
    const char* caption;
    int width;
    Qt::Alignment alignment;
};

constexpr std::array<ColumnSpec, 3> FolderColumns = {{
    {"Folder", 200, Qt::AlignLeft | Qt::AlignVCenter},
    {"Space", 140, Qt::AlignRight | Qt::AlignVCenter},
    {"Free Space", 143, Qt::AlignRight | Qt::AlignVCenter},
}};

// The lists inside the two group boxes, where a caption of the design's font leaves them.
constexpr QRect DeviceListArea(2, 15, 224, 331);
constexpr QRect FolderListArea(2, 15, 487, 115);

#undef CONTROL

// The items of a drop-down list at their designed height, or as high as the line of their own text
// where that is higher: Chinese glyphs would otherwise touch the rows beside them.
class AtLeastLineDelegate : public QStyledItemDelegate {
  public:
    AtLeastLineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int line = option.fontMetrics.boundingRect(index.data(Qt::DisplayRole).toString()).height();
        return {QStyledItemDelegate::sizeHint(option, index).width(), std::max(height_, line)};
    }

  private:
    int height_;
};

// Where a list inside a group box starts: as designed, or one clear row below the line of the caption.
QRect BelowCaption(const QGroupBox& box, const QRect& designed) {
    const int top = std::max(designed.top(), CaptionLine(box).bottom() + 2);
    return QRect(QPoint(designed.left(), top), designed.bottomRight());
}

// Every item of a list drawn at one fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
  public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    // Only the height is replaced, so a taller font does not change how many rows fit; the width
    // still follows the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

  private:
    int height_;
};

// The role must be the one the widget paints its background with: Base for a line edit, Window for
// a label or plain widget, which also needs autoFillBackground switched on.
void FillBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A new control of the window, named and placed.
template <typename Control, typename... Arguments>
Control* Make(const char* name, const QRect& geometry, Arguments&&... arguments) {
    // The parent travels among the constructor arguments and becomes the owner; a control made
    // without one would have nobody to delete it.
    auto* control = new Control(std::forward<Arguments>(arguments)...);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

}  // namespace

// Works from the designed geometry, not the current one, so a label that grew for a long caption
// shrinks back for a short one. With Lab_Quit designed as 20 wide at x 652, a text needing 30
// moves it to x 647, still centred on 661. Lab_Language keeps its right edge at 586, so a text
// needing 80 starts at 507 and does not run into the combo box at 593.
void TfrmMain::FitLabelToText(QLabel* label) {
    const auto found = std::find_if(Labels.begin(), Labels.end(),
                                    [&](const LabelSpec& spec) { return this->*spec.member == label; });
    // A label outside the table has no designed place to grow from and keeps its geometry.
    if (found == Labels.end()) {
        return;
    }
    const LabelSpec& spec = *found;
    QRect fitted(spec.geometry.topLeft(), label->sizeHint().expandedTo(spec.geometry.size()));
    if (spec.place == LabelPlace::CentredUnderButton) {
        // Only the horizontal centre comes from the design; passing the label's own vertical
        // centre keeps its top edge where it was.
        fitted.moveCenter(QPoint(spec.geometry.center().x(), fitted.center().y()));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    } else if (spec.place == LabelPlace::BeforeControl) {
        fitted.moveRight(spec.geometry.right());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    label->setGeometry(fitted);
}

void TfrmMain::FitListsBelowCaptions() {
    List_Device->setGeometry(BelowCaption(*GBX_Device_List, DeviceListArea));
    UsbList->setGeometry(BelowCaption(*GBX_USB_Information, FolderListArea));
}

void TfrmMain::BuildControls() {
    for (const PictureSpec& spec : Pictures) {
        this->*spec.member =
            Make<Picture>(spec.name, spec.geometry, QString::fromLatin1(spec.resource), this);
    }
    Image3->lower();

    for (const ButtonSpec& spec : Buttons) {
        this->*spec.member =
            Make<ImageButton>(spec.name, spec.geometry, QString::fromLatin1(spec.glyph), this);
    }

    for (const LabelSpec& spec : Labels) {
        QLabel* label = Make<QLabel>(spec.name, spec.geometry, QString::fromUtf8(spec.text), this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(TahomaFont(spec.fontPixels));
        this->*spec.member = label;
        FitLabelToText(label);
    }
    Lab_Basic_Information->setAutoFillBackground(true);
    FillBackground(Lab_Basic_Information, QPalette::Window, Silver);

    for (const LineSpec& spec : Lines) {
        QWidget* line = Make<QWidget>(spec.name, spec.geometry, this);
        line->setAutoFillBackground(true);
        FillBackground(line, QPalette::Window, Qt::black);
        this->*spec.member = line;
    }
    // Like a group box's caption, it covers the frame where a font wider than Tahoma takes it past the gap.
    Lab_Basic_Information->raise();

    for (const EditSpec& spec : Edits) {
        QLineEdit* edit = Make<QLineEdit>(spec.name, spec.geometry, this);
        edit->setReadOnly(true);
        edit->setFont(TahomaFont(13));
        edit->setFocusPolicy(Qt::ClickFocus);
        FillBackground(edit, QPalette::Base, Silver);
        this->*spec.member = edit;
    }

    GBX_Device_List =
        Make<QGroupBox>("GBX_Device_List", {8, 89, 228, 348}, QStringLiteral("Device List"), this);
    List_Device = Make<ListBox>("List_Device", DeviceListArea, GBX_Device_List);
    List_Device->setFont(TahomaFont(16));
    List_Device->setSelectionMode(QAbstractItemView::SingleSelection);
    List_Device->setItemDelegate(new FixedHeightDelegate(19, List_Device));

    GBX_USB_Information = Make<QGroupBox>("GBX_USB_Information", {242, 303, 491, 132},
                                          QStringLiteral("Folder Information"), this);
    UsbList = Make<FolderTable>("UsbList", FolderListArea, 0, static_cast<int>(FolderColumns.size()),
                                GBX_USB_Information);
    UsbList->setShowGrid(true);
    UsbList->setSelectionBehavior(QAbstractItemView::SelectRows);
    UsbList->setSelectionMode(QAbstractItemView::SingleSelection);
    UsbList->verticalHeader()->hide();
    // One stop of the Tab key: moving between its cells would keep the focus in the table for ever.
    UsbList->setTabKeyNavigation(false);
    UsbList->horizontalHeader()->setHighlightSections(false);
    for (int column = 0; column < UsbList->columnCount(); ++column) {
        const ColumnSpec& spec = FolderColumns[static_cast<std::size_t>(column)];
        auto* header = new QTableWidgetItem(QString::fromUtf8(spec.caption));
        header->setTextAlignment(spec.alignment);
        UsbList->setHorizontalHeaderItem(column, header);
        UsbList->setColumnWidth(column, spec.width);
    }

    Language_Combobox = Make<QComboBox>("Language_Combobox", {593, 43, 145, 21}, this);
    Language_Combobox->setEditable(false);
    Language_Combobox->setItemDelegate(new AtLeastLineDelegate(13, Language_Combobox));
    for (const char* language : LanguageNames) {
        Language_Combobox->addItem(QString::fromUtf8(language));
    }
    Language_Combobox->setCurrentIndex(English);

    JvProgressBar1 = Make<QProgressBar>("JvProgressBar1", {239, 43, 150, 16}, this);
    JvProgressBar1->setRange(0, 10);
    JvProgressBar1->setValue(0);
    JvProgressBar1->setTextVisible(false);
    JvProgressBar1->hide();

    // On the search's clock, whose alarms are precise: a coarse timer may tick up to 5 % early, and the
    // query is given up by counting ticks.
    JvTimer1 = new net::ClockTimer(session_.TheClock(), this);
    JvTimer1->setObjectName(QStringLiteral("JvTimer1"));
    JvTimer1->setInterval(net::DetailTickInterval);

    NameControlsByCaptions();
}

}  // namespace corvane::ui
