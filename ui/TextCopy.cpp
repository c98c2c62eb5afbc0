#include "ui/TextCopy.h"

#include <QClipboard>
#include <QGuiApplication>

namespace corvane::ui {

void CopyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->setText(text, QClipboard::Selection);
    }
}

}  // namespace corvane::ui
