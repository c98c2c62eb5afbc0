#include "ui/MessageBoxes.h"

#include <QMessageBox>

#include "ui/MessageDialog.h"

namespace corvane::ui {
namespace {

// Without a parent the box is centred on the screen, as both boxes are meant to be.
void ShowBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QString::fromUtf8(ApplicationTitle), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // An address it tells (one nothing could open) can be copied out of it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

}  // namespace

void DesktopMessageBoxes::ShowPlainMessage(const QString& text) {
    ShowBox(QMessageBox::NoIcon, text);
}

void DesktopMessageBoxes::ShowError(const QString& text) {
    ShowBox(QMessageBox::Critical, text);
}

void DesktopMessageBoxes::ShowMessageDialog(const QString& caption, const QString& text) {
    TfrmErrorMessage::ShowMessageDialog(caption, text);
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

}  // namespace corvane::ui
