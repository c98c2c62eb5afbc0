#include "ui/ListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

#include "ui/EmptyViewFocus.h"
#include "ui/Fonts.h"
#include "ui/ItemViewKeys.h"

namespace corvane::ui {
namespace {

int SelectedRow(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.front());
}

}  // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { SetEmptyNotice({}); });
}

void ListBox::SetEmptyNotice(const QString& text) {
    if (text == emptyNotice_) {
        return;
    }
    emptyNotice_ = text;
    setAccessibleDescription(text);
    viewport()->update();
}

void ListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    // An empty list, or one with no current item, has no row to frame when the Tab key brings the focus.
    DrawFocusWithoutCurrentRow(*this);
    if (count() != 0 || emptyNotice_.isEmpty()) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(TahomaFont(13));
    constexpr int Margin = 8;
    painter.drawText(viewport()->rect().adjusted(Margin, Margin, -Margin, -Margin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, emptyNotice_);
}

void ListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    viewport()->update();
}

// As in a list box, only the left button selects, and a press below the items keeps the selection.
void ListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    leftPressed_ = true;
    selectedAtPress_ = SelectedRow(*this);
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !std::exchange(leftPressed_, false)) {
        return;
    }
    // A press dragged out of the list and let go outside is no click, unless it selected another item
    // on its way: the window must hear of every selection it did not make itself.
    if (viewport()->rect().contains(event->position().toPoint()) || SelectedRow(*this) != selectedAtPress_) {
        emit Click();
    }
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    const int before = SelectedRow(*this);
    if (SelectCurrentOnFirstArrow(*this, *event)) {
        event->accept();
    } else {
        QListWidget::keyPressEvent(event);
    }
    if (SelectedRow(*this) != before) {
        emit Click();
    }
}

// A single-choice list keeps its one selected item: a drag that leaves the items keeps the last one it
// passed, and Ctrl with a click or the space bar selects the item as a plain click or key would.
QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
    QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (!index.isValid()) {
        return QItemSelectionModel::NoUpdate;
    }
    if (command.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        command &=
            ~QItemSelectionModel::SelectionFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle);
        command |= QItemSelectionModel::ClearAndSelect;
    }
    return command;
}

}  // namespace corvane::ui
