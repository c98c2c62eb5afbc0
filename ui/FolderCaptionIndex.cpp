#include "ui/FolderCaptionIndex.h"

#include <QAbstractItemModel>
#include <QTableWidget>

namespace corvane::ui {
namespace {

QString CaptionAt(const QTableWidget* table, int row) {
    const QTableWidgetItem* item = table->item(row, 0);
    return item != nullptr ? item->text() : QString();
}

}  // namespace

FolderCaptionIndex::FolderCaptionIndex(QTableWidget* table) : table_(table) {
    QAbstractItemModel* model = table->model();
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { RowsInserted(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { RowsRemoved(first, last); });
    connect(model, &QAbstractItemModel::modelReset, this, &FolderCaptionIndex::Rebuild);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FolderCaptionIndex::Rebuild);
    connect(table, &QTableWidget::itemChanged, this, &FolderCaptionIndex::ItemChanged);
    Rebuild();
}

void FolderCaptionIndex::RowsInserted(int first, int last) {
    for (int row = first; row <= last; ++row) {
        const QString caption = CaptionAt(table_, row);
        captions_.insert(row, caption);
        Count(caption, +1);
    }
}

void FolderCaptionIndex::RowsRemoved(int first, int last) {
    for (int row = first; row <= last; ++row) {
        Count(captions_.at(first), -1);
        captions_.remove(first);
    }
}

void FolderCaptionIndex::ItemChanged(QTableWidgetItem* item) {
    if (item->column() != 0 || item->row() < 0 || item->row() >= captions_.size()) {
        return;
    }
    QString& known = captions_[item->row()];
    const QString caption = item->text();
    if (caption != known) {
        Count(known, -1);
        Count(caption, +1);
        known = caption;
    }
}

void FolderCaptionIndex::Rebuild() {
    captions_.clear();
    counts_.clear();
    RowsInserted(0, table_->rowCount() - 1);
}

void FolderCaptionIndex::Count(const QString& caption, int delta) {
    int& count = counts_[caption];
    count += delta;
    if (count <= 0) {
        counts_.remove(caption);
    }
}

}  // namespace corvane::ui
