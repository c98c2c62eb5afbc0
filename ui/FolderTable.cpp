#include "ui/FolderTable.h"

#include <QKeyEvent>

#include "ui/ItemViewKeys.h"

namespace corvane::ui {

FolderTable::FolderTable(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
    setEditTriggers(SelectedClicked | EditKeyPressed);
}

void FolderTable::keyPressEvent(QKeyEvent* event) {
    if (SelectCurrentOnFirstArrow(*this, *event)) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

}  // namespace corvane::ui
