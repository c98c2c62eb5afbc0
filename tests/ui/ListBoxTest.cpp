// The device list's click event: raised by what the user does in the list, never by the program.
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "ui/ListBox.h"

using corvane::ui::ListBox;

namespace {

using Action = std::function<void(ListBox&)>;

// Mouse events go to the viewport, not to the list itself, because a Qt item view draws its items
// there. The point is in viewport coordinates, the same system in which visualItemRect() answers.
void ClickAt(ListBox& list, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(list.viewport(), button, {}, at);
}

// The row must exist, since item() gives null for any other, and the rectangle comes from the
// list's current layout.
QPoint OnItem(ListBox& list, int row) {
    return list.visualItemRect(list.item(row)).center();
}

// Four pixels above the lower edge. This is clear of the items only while the rows leave room
// there, as three rows do in a list 331 high.
QPoint BelowTheItems(ListBox& list) {
    return {list.viewport()->width() / 2, list.viewport()->height() - 4};
}

QPoint OutsideTheList(ListBox& list) {
    return {list.viewport()->width() + 40, list.viewport()->height() / 2};
}

// A left press at the first point, the pointer moved through the others with the button held, and the
// button let go at the last.
void Drag(ListBox& list, const QList<QPoint>& path) {
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, path.front());
    // The press has used the first point, so the moves start at the second, and the path needs at
    // least one point. For item 0, item 2, outside: press on 0, move to 2, move outside, release
    // outside.
    for (const QPoint& at : path.sliced(1)) {
        QTest::mouseMove(list.viewport(), at);
    }
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, path.back());
}

}  // namespace

Q_DECLARE_METATYPE(Action)

class ListBoxTest : public QObject {
    Q_OBJECT
  private slots:
    void onlyTheUsersActionsRaiseClick_data() {
        // In both selection columns -1 stands for no selection; other values are rows counted from
        // 0.
        QTest::addColumn<int>("selectedBefore");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("a click on an item selects it")
            << -1 << Action([](ListBox& l) { ClickAt(l, OnItem(l, 1)); }) << 1 << 1;
        QTest::newRow("a click on the selected item again")
            << 1 << Action([](ListBox& l) { ClickAt(l, OnItem(l, 1)); }) << 1 << 1;
        QTest::newRow("a click below the items keeps the selection")
            << 1 << Action([](ListBox& l) { ClickAt(l, BelowTheItems(l)); }) << 1 << 1;
        QTest::newRow("a click below the items with nothing selected")
            << -1 << Action([](ListBox& l) { ClickAt(l, BelowTheItems(l)); }) << 1 << -1;
        QTest::newRow("a right click is no click")
            << 0 << Action([](ListBox& l) { ClickAt(l, OnItem(l, 1), Qt::RightButton); }) << 0 << 0;
        QTest::newRow("a key that moves the selection")
            << 0 << Action([](ListBox& l) { QTest::keyClick(&l, Qt::Key_Down); }) << 1 << 1;
        // Row 2 is the last of the three, so Down has nowhere to go. Together with the row before,
        // this ties a key's click to a changed selection, while a mouse click counts even when
        // nothing changes.
        QTest::newRow("a key at the end of the list moves nothing")
            << 2 << Action([](ListBox& l) { QTest::keyClick(&l, Qt::Key_Down); }) << 0 << 2;
        QTest::newRow("a press on another item dragged out of the list") << 0 << Action([](ListBox& l) {
            Drag(l, {OnItem(l, 1), OutsideTheList(l)});
        }) << 1 << 1;
        QTest::newRow("a press on the selected item dragged out of the list") << 1 << Action([](ListBox& l) {
            Drag(l, {OnItem(l, 1), OutsideTheList(l)});
        }) << 0 << 1;
        QTest::newRow("a press dragged over another item and out of the list") << 0 << Action([](ListBox& l) {
            Drag(l, {OnItem(l, 0), OnItem(l, 2), OutsideTheList(l)});
        }) << 1 << 2;
        // The selection passes from row 0 to row 2 and back, yet the whole drag counts as one
        // click, and it counts although it ends where it began.
        QTest::newRow("a press dragged over another item and back") << 0 << Action([](ListBox& l) {
            Drag(l, {OnItem(l, 0), OnItem(l, 2), OnItem(l, 0)});
        }) << 1 << 0;
        QTest::newRow("a Ctrl click on the selected item keeps it selected") << 1 << Action([](ListBox& l) {
            QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::ControlModifier, OnItem(l, 1));
        }) << 1 << 1;
        QTest::newRow("a Ctrl click on another item selects it") << 1 << Action([](ListBox& l) {
            QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::ControlModifier, OnItem(l, 2));
        }) << 1 << 2;
        // Ctrl+Space toggles the current item in a plain Qt list and would leave nothing selected.
        // Here the item stays selected, and as nothing changed there is no click.
        QTest::newRow("Ctrl+Space keeps the selected item")
            << 1 << Action([](ListBox& l) { QTest::keyClick(&l, Qt::Key_Space, Qt::ControlModifier); }) << 0
            << 1;
        QTest::newRow("the program selecting")
            << -1 << Action([](ListBox& l) { l.setCurrentRow(2); }) << 0 << 2;
        QTest::newRow("the program clearing") << 1 << Action([](ListBox& l) { l.clear(); }) << 0 << -1;
        QTest::newRow("the program adding")
            << 1 << Action([](ListBox& l) { l.addItem(QStringLiteral("D")); }) << 0 << 1;
        QTest::newRow("a click on a disabled list") << 0 << Action([](ListBox& l) {
            l.setEnabled(false);
            ClickAt(l, OnItem(l, 1));
        }) << 0 << 0;
    }
    void onlyTheUsersActionsRaiseClick() {
        QFETCH(int, selectedBefore);
        QFETCH(Action, action);
        QFETCH(int, clicks);
        QFETCH(int, selectedAfter);
        ListBox list(nullptr);
        list.resize(224, 331);
        list.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        // Shown before the action, so that the items are laid out and the viewport has its real
        // size when the click points are worked out.
        list.show();
        if (selectedBefore >= 0) {
            list.setCurrentRow(selectedBefore);
        }
        // The spy starts after the setup; otherwise a click raised by the setCurrentRow() above
        // would be counted as the action's.
        QSignalSpy spy(&list, &ListBox::Click);

        action(list);

        QCOMPARE(spy.count(), clicks);
        // The selection is read rather than the current row, because Qt keeps the two apart: an
        // item can be current without being selected.
        const QList<QListWidgetItem*> selected = list.selectedItems();
        QCOMPARE(selected.isEmpty() ? -1 : list.row(selected.front()), selectedAfter);
    }
};

QTEST_MAIN(ListBoxTest)
#include "ListBoxTest.moc"
