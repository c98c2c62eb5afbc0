#include "ui/EmptyViewFocus.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionFocusRect>

namespace corvane::ui {

void DrawFocusWithoutCurrentRow(QAbstractItemView& view) {
    if (!view.hasFocus() || view.currentIndex().isValid()) {
        return;
    }
    QWidget* viewport = view.viewport();
    QStyleOptionFocusRect option;
    option.initFrom(viewport);
    option.rect = viewport->rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = view.palette().color(QPalette::Base);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    QPainter painter(viewport);
    // Only the frame's edge: a style that fills its focus rectangle (Fusion washes it with the highlight)
    // would tint the whole list, and the notice drawn in it.
    painter.setClipRegion(QRegion(option.rect) - QRegion(option.rect.adjusted(2, 2, -2, -2)));
    view.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &view);
}

}  // namespace corvane::ui
