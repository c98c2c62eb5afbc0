#include "ui/EmptyViewFocus.h"

#include <QAbstractItemView>
#include <QPainter>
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
    view.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &view);
}

}  // namespace corvane::ui
