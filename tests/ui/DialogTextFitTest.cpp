// "Search another network…" fits its texts: the help, the reason for a refusal and the buttons show
// whole, in every language, under the desktop's own font and style, before and after a reason appears.
#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

#include "ui/SearchTargetsDialog.h"

using corvane::ui::TfrmSearchTargets;

namespace {

// What of a control's text does not fit the rectangle it is drawn in; empty when all of it does.
QString Overflow(const QWidget& control, const QString& text, int flags) {
    const QRect room = control.contentsRect();
    // Laid out from the top, as the label measures itself: centring in a tall rectangle rounds.
    const int topLeft = flags & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QRect needed = control.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), topLeft, text);
    if (needed.width() <= room.width() && needed.height() <= room.height()) {
        return {};
    }
    return QStringLiteral("%1 needs %2x%3 and has %4x%5")
        .arg(control.objectName())
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// Every label's and button's text of the dialog, measured where it stands.
QStringList CutTexts(const QDialog& dialog) {
    QStringList cut;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisible()) {
            const int wrap = label->wordWrap() ? Qt::TextWordWrap : 0;
            const QString overflow = Overflow(*label, label->text(), int(label->alignment()) | wrap);
            if (!overflow.isEmpty()) {
                cut << overflow;
            }
        }
    }
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // The button's frame and margins take their share: its text must fit its own size hint.
        if (button->isVisible() && button->width() < button->sizeHint().width()) {
            cut << QStringLiteral("%1 is %2 wide and needs %3")
                       .arg(button->objectName())
                       .arg(button->width())
                       .arg(button->sizeHint().width());
        }
    }
    return cut;
}

// The application's font and style as a desktop scheme sets them, restored after the case.
struct DesktopLook {
    DesktopLook(const QString& styleName, int pointSize) {
        if (!styleName.isEmpty()) {
            QApplication::setStyle(QStyleFactory::create(styleName));
        }
        if (pointSize > 0) {
            QFont larger = QApplication::font();
            larger.setPointSize(pointSize);
            QApplication::setFont(larger);
        }
    }
    ~DesktopLook() {
        QApplication::setFont(savedFont);
        QApplication::setStyle(QStyleFactory::create(savedStyle));
    }
    QFont savedFont = QApplication::font();
    QString savedStyle = QApplication::style()->name();
};

// Refuses what was typed, as the real reader would: a range too wide, else a target it cannot read.
std::vector<corvane::net::SearchTarget> Refuse(const std::vector<std::string>& typed) {
    using corvane::net::TargetProblem;
    if (typed.front() == "10.0.0.0/8") {
        throw corvane::net::TargetRefused({TargetProblem::Kind::TooWide, typed.front(), 16777214, {}});
    }
    throw corvane::net::TargetRefused({TargetProblem::Kind::Malformed, typed.front(), 0, {}});
}

}  // namespace

class DialogTextFitTest : public QObject {
    Q_OBJECT
  private slots:
    void theSearchDialogFitsItsTextsBeforeAndAfterAReason_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("typed");
        const QString tooWide = QStringLiteral("10.0.0.0/8");
        const QString malformed = QStringLiteral("192.168.200.300/24 10.66.300.1 no-such-network-anywhere");
        for (int language = 0; language < 3; ++language) {
            const QString in = QStringList{"English", "Simplified Chinese", "Traditional Chinese"}[language];
            QTest::addRow("%s, the platform's look, a range too wide", qPrintable(in))
                << language << QString() << 0 << tooWide;
            QTest::addRow("%s, the platform's look, a long malformed target", qPrintable(in))
                << language << QString() << 0 << malformed;
            QTest::addRow("%s, Fusion at 11 points, a range too wide", qPrintable(in))
                << language << "Fusion" << 11 << tooWide;
            QTest::addRow("%s, Fusion at 16 points, a long malformed target", qPrintable(in))
                << language << "Fusion" << 16 << malformed;
        }
    }
    void theSearchDialogFitsItsTextsBeforeAndAfterAReason() {
        QFETCH(int, language);
        QFETCH(QString, style);
        QFETCH(int, pointSize);
        QFETCH(QString, typed);
        DesktopLook look(style, pointSize);
        TfrmSearchTargets dialog(nullptr, language, QString(), &Refuse);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(CutTexts(dialog).isEmpty(), qPrintable(CutTexts(dialog).join(QStringLiteral("; "))));

        dialog.Edt_Targets->setText(typed);
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.Lab_Targets_Error->isVisible());
        // The dialog grows when the reason comes, as a window does: once the layout has been told.
        QTRY_VERIFY2(CutTexts(dialog).isEmpty(), qPrintable(CutTexts(dialog).join(QStringLiteral("; "))));
        QVERIFY(dialog.Lab_Targets_Help->geometry().bottom() < dialog.Edt_Targets->geometry().top());
        QVERIFY(dialog.Lab_Targets_Error->geometry().bottom() <
                dialog.Btn_Search->mapTo(&dialog, QPoint()).y());
    }
};

QTEST_MAIN(DialogTextFitTest)
#include "DialogTextFitTest.moc"
