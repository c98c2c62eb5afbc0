// The caption index must answer exactly as a look at every row of the table would, whatever changed the
// table: rows added and removed, captions set by the program or edited by the user.
#include <QTableWidget>
#include <QTest>

#include "ui/FolderCaptionIndex.h"

using corvane::ui::FolderCaptionIndex;

namespace {

bool ShownInSomeRow(const QTableWidget& table, const QString& caption) {
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* item = table.item(row, 0);
        if ((item != nullptr ? item->text() : QString()) == caption) {
            return true;
        }
    }
    return false;
}

void AppendRow(QTableWidget& table, const QString& caption) {
    const int row = table.rowCount();
    table.insertRow(row);
    table.setItem(row, 0, new QTableWidgetItem());
    table.item(row, 0)->setText(caption);
}

}  // namespace

class FolderCaptionIndexTest : public QObject {
    Q_OBJECT
  private slots:
    void answersAsTheRowsDo() {
        QTableWidget table(0, 3);
        const FolderCaptionIndex index(&table);
        const QStringList probes{"", "Public", "Media", "Renamed", "公共"};
        const auto agrees = [&] {
            for (const QString& probe : probes) {
                if (index.Contains(probe) != ShownInSomeRow(table, probe)) {
                    return false;
                }
            }
            return true;
        };

        QVERIFY(agrees());
        AppendRow(table, "Public");
        AppendRow(table, "Media");
        AppendRow(table, "Public");  // a second row with the same caption
        table.insertRow(0);          // a row with no item yet shows an empty caption
        QVERIFY(agrees());
        QVERIFY(index.Contains(""));

        table.item(3, 0)->setText("Renamed");  // edited in place by the user
        QVERIFY(agrees());
        QVERIFY(index.Contains("Public"));  // the other Public row is still there

        table.removeRow(1);
        QVERIFY(agrees());
        QVERIFY(!index.Contains("Public"));

        table.setItem(0, 0, new QTableWidgetItem("公共"));
        QVERIFY(agrees());

        table.setRowCount(0);
        QVERIFY(agrees());
        QVERIFY(!index.Contains("Media"));
    }
};

QTEST_MAIN(FolderCaptionIndexTest)
#include "FolderCaptionIndexTest.moc"
