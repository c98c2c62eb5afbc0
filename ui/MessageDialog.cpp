/*
 * Builds a small dialog with a read-only text above one button, and runs it modally from a static
 * call that makes a new one on the stack each time.
 */
#include "ui/MessageDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/DialogFrame.h"
#include "ui/WindowPlacement.h"

namespace corvane::ui {

TfrmErrorMessage::TfrmErrorMessage()
    : QDialog(nullptr, DialogFrameFlags),
      TntMemo1(new QPlainTextEdit(this)),
      TntBitBtn1(new QPushButton(QStringLiteral("Close"), this)) {
    SetUpDialogFrame(*this, QStringLiteral("TfrmErrorMessage"), 394, 111);
    setWindowTitle(QStringLiteral("Message"));

    TntMemo1->setObjectName(QStringLiteral("TntMemo1"));
    TntMemo1->setGeometry(0, 0, 394, 60);
    TntMemo1->setReadOnly(true);
    TntMemo1->setFrameShape(QFrame::NoFrame);
    // Wrapping at the widget's width makes up for the missing horizontal scroll bar.
    TntMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TntMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TntMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memoColours = TntMemo1->palette();
    memoColours.setColor(QPalette::Base, memoColours.color(QPalette::Midlight));
    TntMemo1->setPalette(memoColours);

    SetUpPlainButton(*TntBitBtn1, QStringLiteral("TntBitBtn1"), {162, 80, 75, 25});
    connect(TntBitBtn1, &QPushButton::clicked, this, &TfrmErrorMessage::TntBitBtn1Click);

    // The button comes first, so it has the focus when the dialog opens.
    setTabOrder(TntBitBtn1, TntMemo1);
    TntBitBtn1->setFocus();
}

void TfrmErrorMessage::TntBitBtn1Click() {
    // Ends exec() just as the close box does; ShowMessageDialog ignores the result, so the two
    // ways of closing count the same.
    reject();
}

void TfrmErrorMessage::ShowMessageDialog(const QString& caption, const QString& text) {
    TfrmErrorMessage dialog;
    dialog.setWindowTitle(caption);
    dialog.TntMemo1->setPlainText(text);
    // This has to come before exec(), which shows the window: the placement expects one that is
    // not yet on screen.
    CentreOnPointerScreen(dialog);
    dialog.exec();
}

}  // namespace corvane::ui
