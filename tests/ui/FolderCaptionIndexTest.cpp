// The caption index must answer exactly as a look at every row of the table would, whatever changed the
// table: rows added and removed, captions set by the program or edited by the user. It compares the
// bytes a caption stands for, so names that differ only in bytes that decode alike stay apart.
#include <QTableWidget>
#include <QTest>

#include <string>
#include <vector>

#include "ui/FolderCaptionIndex.h"

using corvane::ui::FolderCaptionIndex;

namespace {

// GBK "公共" (public), and two names that differ only in a last byte that is no text in any encoding.
const std::string Gbk = "\xB9\xAB\xB9\xB2";
const std::string EndingFF = "\xB9\xAB\xFF";
const std::string EndingFE = "\xB9\xAB\xFE";

bool ShownInSomeRow(const QTableWidget& table, const std::string& caption) {
    for (int row = 0; row < table.rowCount(); ++row) {
        if (FolderCaptionIndex::CaptionBytes(table.item(row, 0)) == caption) {
            return true;
        }
    }
    return false;
}

void AppendRow(QTableWidget& table, const std::string& caption) {
    const int row = table.rowCount();
    table.insertRow(row);
    table.setItem(row, 0, new QTableWidgetItem());
    FolderCaptionIndex::SetCaption(table.item(row, 0), caption);
}

}  // namespace

class FolderCaptionIndexTest : public QObject {
    Q_OBJECT
  private slots:
    void answersAsTheRowsDo() {
        QTableWidget table(0, 3);
        const FolderCaptionIndex index(&table);
        const std::vector<std::string> probes{"",     "Public", "Media",  "Renamed",
                                              "公共", Gbk,      EndingFF, EndingFE};
        const auto agrees = [&] {
            for (const std::string& probe : probes) {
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

    void captionsAreTheirBytesNotTheirText() {
        QTableWidget table(0, 3);
        const FolderCaptionIndex index(&table);
        AppendRow(table, Gbk);
        AppendRow(table, EndingFF);

        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("公共"));
        QVERIFY(index.Contains(Gbk));
        QVERIFY(!index.Contains("公共"));  // the same text in UTF-8 is another name
        QVERIFY(index.Contains(EndingFF));
        QVERIFY(!index.Contains(EndingFE));

        // An edited caption stands for the UTF-8 of what it shows; edited back, for what was received.
        table.item(0, 0)->setText(QStringLiteral("公共 "));
        QVERIFY(!index.Contains(Gbk));
        QVERIFY(index.Contains("公共 "));
        table.item(0, 0)->setText(QStringLiteral("公共"));
        QVERIFY(index.Contains(Gbk));
        QVERIFY(!index.Contains("公共"));
    }
};

QTEST_MAIN(FolderCaptionIndexTest)
#include "FolderCaptionIndexTest.moc"
