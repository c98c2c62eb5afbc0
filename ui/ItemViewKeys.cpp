#include "ui/ItemViewKeys.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace corvane::ui {

bool SelectCurrentOnFirstArrow(QAbstractItemView& view, const QKeyEvent& key) {
    const bool arrow = key.key() == Qt::Key_Down || key.key() == Qt::Key_Up;
    if (!arrow || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    QItemSelectionModel* selection = view.selectionModel();
    const QModelIndex current = view.currentIndex();
    if (selection == nullptr || selection->hasSelection() || !current.isValid()) {
        return false;
    }
    selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

}  // namespace corvane::ui
