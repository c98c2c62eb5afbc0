#pragma once

#include <QTest>

#include "ui/ListBox.h"

namespace corvane::testing {

// A user's left click in a list box: on the item at row, or with row -1 on the empty area below the
// items. The list must be on screen.
inline void ClickInList(ui::ListBox* list, int row) {
    const QPoint at = row >= 0 ? list->visualItemRect(list->item(row)).center()
                               : QPoint(list->viewport()->width() / 2, list->viewport()->height() - 4);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace corvane::testing
