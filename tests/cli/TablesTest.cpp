// The rows of corvane-cli's text output, as a reader and a script that splits them see them.
#include <gtest/gtest.h>

#include <QStringList>

#include "cli/output/Tables.h"

namespace corvane::cli {
namespace {

// The rows of known's table after its heading, each without its time (local, in any zone the test runs).
QStringList KnownRowsWithoutTime(const std::vector<memory::KnownDevice>& devices) {
    QStringList rows = KnownTable(devices, Painter(stdout, ColourChoice::Never)).split(QLatin1Char('\n'));
    rows.removeFirst();
    rows.removeAll(QString());
    for (QString& row : rows) {
        row = row.mid(QStringLiteral("yyyy-MM-dd HH:mm  ").size());
    }
    return rows;
}

TEST(KnownTableTest, TheSenderIsShownBesideTheAddressOnlyWhereItIsAnother) {
    EXPECT_EQ(
        KnownRowsWithoutTime({{"", "10.0.0.2", "eth0", "", "Real-Box", 1, 1, "", "10.0.0.2"},
                              {"", "10.0.0.2", "eth0", "", "NAS-Evil", 1, 1, "", "10.0.0.30"},
                              {"", "10.0.0.3", "eth0", "", "Unknown-Sender", 1, 1}}),
        (QStringList{QStringLiteral("10.0.0.2                            eth0       -    Real-Box"),
                     QStringLiteral("10.0.0.2 (answered from 10.0.0.30)  eth0       -    NAS-Evil"),
                     QStringLiteral("10.0.0.3                            eth0       -    Unknown-Sender")}));
}

}  // namespace
}  // namespace corvane::cli
