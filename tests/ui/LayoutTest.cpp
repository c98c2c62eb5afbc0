// Every control of the main window and of the three dialogs at its designed place and size. Caption
// labels grow with their text where the font is wider than Tahoma, so for them the side they are fixed
// by and the least size are checked; the About box's texts are sized to their text.
#include <QApplication>
#include <QTest>

#include <memory>

#include "WindowHarness.h"
#include "ui/AboutDialog.h"
#include "ui/MessageDialog.h"
#include "ui/ProgressDialog.h"

using corvane::testing::WindowHarness;

namespace {

// How a control's geometry is bound to its designed one.
enum class Fit {
    Exact,
    FromLeft,            // a label: top left corner as designed, at least the designed size
    CentredUnderButton,  // a label: top and horizontal centre as designed, at least the designed size
    BeforeControl,       // a label: top and right edge as designed, at least the designed size
    SizedToText,         // top left corner as designed, the size its text needs
    ClientArea,          // the window itself: the size of its client area
};

// The pointers refer to string literals in the table below, which live as long as the program
// does.
struct Placed {
    const char* window;
    const char* control;  // empty for the window itself
    // Relative to the parent widget, as QWidget::geometry() reports it. ClientArea uses only its
    // size and SizedToText only its top left corner, which is why Label1 and Label2 have a size of
    // 0 by 0.
    QRect designed;
    Fit fit;
};

const Placed Layout[] = {
    {"TfrmMain", "", {0, 0, 741, 573}, Fit::ClientArea},
    {"TfrmMain", "Image3", {0, 83, 741, 490}, Fit::Exact},
    {"TfrmMain", "Image1", {0, 0, 741, 70}, Fit::Exact},
    {"TfrmMain", "Image2", {0, 70, 741, 13}, Fit::Exact},
    {"TfrmMain", "Btn_Refresh", {8, 453, 120, 90}, Fit::Exact},
    {"TfrmMain", "Btn_Access", {156, 453, 120, 90}, Fit::Exact},
    {"TfrmMain", "Btn_FileShare", {305, 453, 120, 90}, Fit::Exact},
    {"TfrmMain", "Btn_About", {453, 453, 120, 90}, Fit::Exact},
    {"TfrmMain", "Btn_Quit", {602, 453, 120, 90}, Fit::Exact},
    {"TfrmMain", "Lab_Refresh_List", {40, 549, 57, 13}, Fit::CentredUnderButton},
    {"TfrmMain", "Lab_Access_via_web", {180, 549, 73, 13}, Fit::CentredUnderButton},
    {"TfrmMain", "Lab_File_Share", {342, 549, 47, 13}, Fit::CentredUnderButton},
    {"TfrmMain", "Lab_About", {499, 549, 29, 13}, Fit::CentredUnderButton},
    {"TfrmMain", "Lab_Quit", {652, 549, 20, 13}, Fit::CentredUnderButton},
    {"TfrmMain", "Lab_Basic_Information", {252, 89, 83, 13}, Fit::FromLeft},
    {"TfrmMain", "Line001", {338, 96, 395, 1}, Fit::Exact},
    {"TfrmMain", "Line002", {242, 296, 491, 1}, Fit::Exact},
    {"TfrmMain", "Line003", {242, 96, 1, 201}, Fit::Exact},
    {"TfrmMain", "Line004", {732, 96, 1, 201}, Fit::Exact},
    {"TfrmMain", "Line005", {242, 96, 8, 1}, Fit::Exact},
    {"TfrmMain", "Lab_WAN_IP", {264, 119, 48, 16}, Fit::FromLeft},
    {"TfrmMain", "Lab_WAN_MAC", {264, 157, 63, 16}, Fit::FromLeft},
    {"TfrmMain", "Lab_LAN_IP", {264, 190, 42, 16}, Fit::FromLeft},
    {"TfrmMain", "Lab_LAN_MAC", {264, 228, 57, 16}, Fit::FromLeft},
    {"TfrmMain", "Lab_Language", {532, 44, 55, 16}, Fit::BeforeControl},
    {"TfrmMain", "Edt_WAN_IP", {400, 115, 200, 24}, Fit::Exact},
    {"TfrmMain", "Edt_WAN_MAC", {400, 153, 200, 24}, Fit::Exact},
    {"TfrmMain", "Edt_LAN_IP", {400, 186, 200, 24}, Fit::Exact},
    {"TfrmMain", "Edt_LAN_MAC", {400, 224, 200, 24}, Fit::Exact},
    {"TfrmMain", "GBX_Device_List", {8, 89, 228, 348}, Fit::Exact},
    {"TfrmMain", "List_Device", {2, 15, 224, 331}, Fit::Exact},
    {"TfrmMain", "GBX_USB_Information", {242, 303, 491, 132}, Fit::Exact},
    {"TfrmMain", "UsbList", {2, 15, 487, 115}, Fit::Exact},
    {"TfrmMain", "Language_Combobox", {593, 43, 145, 21}, Fit::Exact},
    {"TfrmMain", "JvProgressBar1", {239, 43, 150, 16}, Fit::Exact},
    {"TfrmErrorMessage", "", {0, 0, 394, 111}, Fit::ClientArea},
    {"TfrmErrorMessage", "TntMemo1", {0, 0, 394, 60}, Fit::Exact},
    {"TfrmErrorMessage", "TntBitBtn1", {162, 80, 75, 25}, Fit::Exact},
    {"TfrmProgressBarDlg", "", {0, 0, 354, 36}, Fit::ClientArea},
    {"TfrmProgressBarDlg", "ProgressBar1", {30, 8, 300, 16}, Fit::Exact},
    {"TfrmAbout", "", {0, 0, 741, 83}, Fit::ClientArea},
    {"TfrmAbout", "Image1", {0, 0, 741, 70}, Fit::Exact},
    {"TfrmAbout", "Image2", {0, 70, 741, 13}, Fit::Exact},
    {"TfrmAbout", "Label1", {256, 8, 0, 0}, Fit::SizedToText},
    {"TfrmAbout", "Label2", {256, 32, 0, 0}, Fit::SizedToText},
    {"TfrmAbout", "Button1", {658, 50, 75, 25}, Fit::Exact},
};

QString Described(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Width and height must each be large enough; extra width does not make up for missing height.
bool AtLeast(const QSize& size, const QSize& least) {
    return size.width() >= least.width() && size.height() >= least.height();
}

bool Fits(const QWidget& control, const QRect& designed, Fit fit) {
    const QRect shown = control.geometry();
    switch (fit) {
        case Fit::Exact:
            return shown == designed;
        case Fit::FromLeft:
            return shown.topLeft() == designed.topLeft() && AtLeast(shown.size(), designed.size());
        // The centre is that of the designed label, not of the button: Lab_Refresh_List spans 40
        // to 96 with its centre at 68, while Btn_Refresh has 67. QRect rounds the centre down, so
        // a label 60 wide fits at x 39, where (39 + 98) / 2 gives 68.
        case Fit::CentredUnderButton:
            return shown.top() == designed.top() && shown.center().x() == designed.center().x() &&
                   AtLeast(shown.size(), designed.size());
        // A wider label has to grow to the left, away from the control after it. Lab_Language ends
        // at 532 + 55 - 1 = 586, so with a width of 65 it would have to start at 522.
        case Fit::BeforeControl:
            return shown.top() == designed.top() && shown.right() == designed.right() &&
                   AtLeast(shown.size(), designed.size());
        case Fit::SizedToText:
            return shown.topLeft() == designed.topLeft() && shown.size() == control.sizeHint();
        // The position is not compared, since a window's place on the screen is not part of its
        // design. Equal minimum and maximum sizes mean that the user cannot resize it.
        case Fit::ClientArea:
            return shown.size() == designed.size() && control.minimumSize() == control.maximumSize();
    }
    // Reached only with a value that is none of the enumerators, which then counts as not fitting.
    return false;
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this once before the first row. The rows only read geometries, so they can all
    // share one set of windows.
    void initTestCase() {
        harness_ = std::make_unique<WindowHarness>();
        message_ = std::make_unique<corvane::ui::TfrmErrorMessage>();
        wait_ = std::make_unique<corvane::ui::TfrmProgressBarDlg>(nullptr);
        about_ = std::make_unique<corvane::ui::TfrmAbout>(nullptr);
    }
    // Runs once after the last row and destroys the windows in the reverse order of their
    // creation.
    void cleanupTestCase() {
        about_.reset();
        wait_.reset();
        message_.reset();
        harness_.reset();
    }

    void everyControlStandsWhereTheLayoutPutsIt_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("designed");
        // Carried as a plain int, so the enum needs no registration as a meta type; the test casts
        // it back.
        QTest::addColumn<int>("fit");
        for (const Placed& placed : Layout) {
            // The window is part of the row's name because control names repeat: both TfrmMain and
            // TfrmAbout have an Image1.
            QTest::addRow("%s %s", placed.window, placed.control)
                << QString::fromLatin1(placed.window) << QString::fromLatin1(placed.control)
                << placed.designed << static_cast<int>(placed.fit);
        }
    }
    void everyControlStandsWhereTheLayoutPutsIt() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QRect, designed);
        QFETCH(int, fit);
        const QWidget* top = nullptr;
        // The casts give the four pointers one common type, which a braced list in a range-based
        // for needs.
        for (const QWidget* candidate :
             {static_cast<QWidget*>(harness_->window.get()), static_cast<QWidget*>(message_.get()),
              static_cast<QWidget*>(wait_.get()), static_cast<QWidget*>(about_.get())}) {
            // Keeps the earlier match when the name differs. If no window has the name, top stays
            // null and the check below stops the row.
            top = candidate->objectName() == window ? candidate : top;
        }
        QVERIFY(top != nullptr);
        // findChild searches all levels, so List_Device is found inside its group box, from whose
        // corner its designed 2,15 is counted.
        const QWidget* shown = control.isEmpty() ? top : top->findChild<QWidget*>(control);
        QVERIFY(shown != nullptr);

        QVERIFY2(Fits(*shown, designed, static_cast<Fit>(fit)),
                 qPrintable(QStringLiteral("shown at %1, designed %2")
                                .arg(Described(shown->geometry()), Described(designed))));
    }

  private:
    // Null until initTestCase has run. The dialogs are given no parent, so these pointers are
    // their only owners.
    std::unique_ptr<WindowHarness> harness_;
    std::unique_ptr<corvane::ui::TfrmErrorMessage> message_;
    std::unique_ptr<corvane::ui::TfrmProgressBarDlg> wait_;
    std::unique_ptr<corvane::ui::TfrmAbout> about_;
};

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
