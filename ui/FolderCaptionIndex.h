#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class QTableWidget;
class QTableWidgetItem;

namespace corvane::ui {

// Which captions the first column of a table shows, kept in step with every change to the table (rows
// added or removed, captions set by the program or edited by the user), so that asking whether a folder
// is already listed costs the same with ten rows as with ten thousand.
class FolderCaptionIndex : public QObject {
    Q_OBJECT
  public:
    // Destroy it before the table: a table being destroyed still signals its changes.
    explicit FolderCaptionIndex(QTableWidget* table);

    bool Contains(const QString& caption) const { return counts_.contains(caption); }

  private:
    void RowsInserted(int first, int last);
    void RowsRemoved(int first, int last);
    void ItemChanged(QTableWidgetItem* item);
    void Rebuild();
    void Count(const QString& caption, int delta);

    QTableWidget* table_;
    QVector<QString> captions_;  // by row
    QHash<QString, int> counts_;
};

}  // namespace corvane::ui
