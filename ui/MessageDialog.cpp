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
    TntMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TntMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TntMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The light 3-D colour has no text colour to go with it: under a scheme whose text is light, text
    // drawn on it can all but vanish. The text stands on the dialog's own ground in the dialog's own text
    // colour, a pair every scheme makes readable, as the captions of the main window do.
    QPalette memoColours = TntMemo1->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        memoColours.setColor(group, QPalette::Base, memoColours.color(group, QPalette::Window));
        memoColours.setColor(group, QPalette::Text, memoColours.color(group, QPalette::WindowText));
    }
    TntMemo1->setPalette(memoColours);

    SetUpPlainButton(*TntBitBtn1, QStringLiteral("TntBitBtn1"), {162, 80, 75, 25});
    // Return closes the dialog wherever the focus is, as in any box with one button.
    TntBitBtn1->setDefault(true);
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
