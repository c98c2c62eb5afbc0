#pragma once

#include <QDialog>
#include <QPushButton>
#include <QRect>
#include <QString>

#include "ui/Fonts.h"

namespace corvane::ui {

// Every dialog of the program has a fixed-size border whose title bar carries only a close box.
inline constexpr Qt::WindowFlags DialogFrameFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Names the dialog and gives it the program's dialog font and its fixed client size.
inline void SetUpDialogFrame(QDialog& dialog, const QString& name, int width, int height) {
    dialog.setObjectName(name);
    dialog.setFont(TahomaFont(11));
    dialog.setFixedSize(width, height);
}

// A button that is neither the default nor an auto-default one: Enter presses it only when it has the focus.
inline void SetUpPlainButton(QPushButton& button, const QString& name, const QRect& geometry) {
    button.setObjectName(name);
    button.setGeometry(geometry);
    button.setAutoDefault(false);
    button.setDefault(false);
}

}  // namespace corvane::ui
