#include "ui/ListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace corvane::ui {
namespace {

int SelectedRow(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.front());
}

}  // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {}

// As in a list box, only the left button selects, and a press below the items keeps the selection.
void ListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    leftPressed_ = true;
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    // A press that was dragged out of the list and let go outside is no click.
    if (event->button() == Qt::LeftButton && std::exchange(leftPressed_, false) &&
        viewport()->rect().contains(event->position().toPoint())) {
        emit Click();
    }
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    const int before = SelectedRow(*this);
    QListWidget::keyPressEvent(event);
    if (SelectedRow(*this) != before) {
        emit Click();
    }
}

}  // namespace corvane::ui
