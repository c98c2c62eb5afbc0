#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QVector>

#include <string>
#include <string_view>

class QTableWidget;
class QTableWidgetItem;

namespace corvane::ui {

// Which captions the first column of a table holds, as bytes, kept in step with every change to the
// table (rows added or removed, captions set by the program or edited by the user), so that asking
// whether a folder is already listed costs the same with ten rows as with ten thousand. Bytes, not the
// text shown: two folder names that decode to the same text are still two folders.
class FolderCaptionIndex : public QObject {
    Q_OBJECT
  public:
    // Destroy it before the table: a table being destroyed still signals its changes.
    explicit FolderCaptionIndex(QTableWidget* table);

    bool Contains(std::string_view caption) const;

    // Shows a device's caption bytes in a cell and keeps them with it.
    static void SetCaption(QTableWidgetItem* item, const std::string& bytes);
    // The bytes a cell's caption stands for: those received while the cell still shows them; after
    // the user has edited it, the UTF-8 of what it shows.
    static std::string CaptionBytes(const QTableWidgetItem* item);

  private:
    void RowsInserted(int first, int last);
    void RowsRemoved(int first, int last);
    void ItemChanged(QTableWidgetItem* item);
    void Rebuild();
    void Count(const QByteArray& caption, int delta);

    QTableWidget* table_;
    QVector<QByteArray> captions_;  // by row
    QHash<QByteArray, int> counts_;
};

}  // namespace corvane::ui
