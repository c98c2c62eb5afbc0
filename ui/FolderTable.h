#pragma once

#include <QTableWidget>

namespace corvane::ui {

// The folder list: one row per folder, whose first cell, the folder's name, is the one a user edits in
// place.
class FolderTable : public QTableWidget {
    Q_OBJECT
  public:
    FolderTable(int rows, int columns, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace corvane::ui
