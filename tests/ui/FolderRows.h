#pragma once

#include <QStringList>
#include <QTableWidget>

namespace corvane::testing {

// The folder list as the user reads it: one "folder|space|free space" per row.
inline QStringList FolderRows(const QTableWidget* table) {
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        rows << QStringList{table->item(row, 0)->text(), table->item(row, 1)->text(),
                            table->item(row, 2)->text()}
                    .join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace corvane::testing
