#pragma once

#include <QTableWidget>

namespace corvane::ui {

// The folder list: one row per folder, whose first cell, the folder's name, is the one a user edits in
// place. The usual gestures of an item view reach it from any cell of the row: a double click, F2, or a
// click on the row already selected.
class FolderTable : public QTableWidget {
    Q_OBJECT
  public:
    FolderTable(int rows, int columns, QWidget* parent);

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace corvane::ui
