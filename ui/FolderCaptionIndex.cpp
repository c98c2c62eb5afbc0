/*
 * Keeps a copy of each row's caption and a count of rows per caption, so a lookup is one hash
 * test. Signals from the table drive both: by the time a handler runs the table holds only the new
 * state, and the copy tells which old caption to uncount. Copy and counts must therefore change
 * together; a reset or reordering builds them afresh.
 */
#include "ui/FolderCaptionIndex.h"

#include <QAbstractItemModel>
#include <QTableWidget>

#include "net/DeviceText.h"

namespace corvane::ui {
namespace {

// Where a caption cell keeps the bytes it was given.
constexpr int CaptionBytesRole = Qt::UserRole + 1;

QByteArray ToByteArray(std::string_view bytes) {
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

QByteArray CaptionAt(const QTableWidget* table, int row) {
    return ToByteArray(FolderCaptionIndex::CaptionBytes(table->item(row, 0)));
}

}  // namespace

void FolderCaptionIndex::SetCaption(QTableWidgetItem* item, const std::string& bytes) {
    // When two names decode to the same text, setText changes nothing, and this data change alone
    // makes the index follow.
    item->setData(CaptionBytesRole, ToByteArray(bytes));
    item->setText(net::FromDevice(bytes));
}

std::string FolderCaptionIndex::CaptionBytes(const QTableWidgetItem* item) {
    if (item == nullptr) {
        return {};
    }
    return net::BytesShown(item->text(), item->data(CaptionBytesRole).toByteArray().toStdString());
}

bool FolderCaptionIndex::Contains(std::string_view caption) const {
    return counts_.contains(ToByteArray(caption));
}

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
        // A row without an item yet counts under the empty caption.
        const QByteArray caption = CaptionAt(table_, row);
        captions_.insert(row, caption);
        Count(caption, +1);
    }
}

void FolderCaptionIndex::RowsRemoved(int first, int last) {
    for (int row = first; row <= last; ++row) {
        // Each removal shifts the later rows down, so removing rows 2 to 4 takes index 2 three
        // times.
        Count(captions_.at(first), -1);
        captions_.remove(first);
    }
}

void FolderCaptionIndex::ItemChanged(QTableWidgetItem* item) {
    if (item->column() != 0 || item->row() < 0 || item->row() >= captions_.size()) {
        return;
    }
    QByteArray& known = captions_[item->row()];
    const QByteArray caption = ToByteArray(CaptionBytes(item));
    if (caption != known) {
        Count(known, -1);
        Count(caption, +1);
        known = caption;
    }
}

void FolderCaptionIndex::Rebuild() {
    captions_.clear();
    counts_.clear();
    // An empty table gives a last row of -1, and the loop does not run.
    RowsInserted(0, table_->rowCount() - 1);
}

void FolderCaptionIndex::Count(const QByteArray& caption, int delta) {
    int& count = counts_[caption];
    count += delta;
    // Contains tests for the key, not the number, so a zero entry must go. With two rows "A",
    // renaming one leaves "A" at 1, still found; renaming the other removes it.
    if (count <= 0) {
        counts_.remove(caption);
    }
}

}  // namespace corvane::ui
