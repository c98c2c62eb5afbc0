#include "ui/FolderTable.h"

#include <QKeyEvent>

#include "ui/EmptyViewFocus.h"
#include "ui/ItemViewKeys.h"

namespace corvane::ui {

FolderTable::FolderTable(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed);
}

// The space columns cannot be edited; a gesture on them means the row, and so its name.
bool FolderTable::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    return QTableWidget::edit(index.isValid() ? index.siblingAtColumn(0) : index, trigger, event);
}

void FolderTable::keyPressEvent(QKeyEvent* event) {
    if (SelectCurrentOnFirstArrow(*this, *event)) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// With no folder shown the Tab stop has no row to frame: the list frames itself.
void FolderTable::paintEvent(QPaintEvent* event) {
    QTableWidget::paintEvent(event);
    DrawFocusWithoutCurrentRow(*this);
}

void FolderTable::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    viewport()->update();
}

void FolderTable::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    viewport()->update();
}

}  // namespace corvane::ui
