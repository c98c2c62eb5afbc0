#include "cli/output/ScanMarks.h"

#include "cli/output/Terminal.h"

namespace corvane::cli {

QString MarkOf(const memory::Recognition& recognition) {
    switch (recognition.kind) {
        case memory::Recognition::Kind::New:
            return QStringLiteral("new");
        case memory::Recognition::Kind::Moved:
            return QStringLiteral("moved");
        case memory::Recognition::Kind::Seen:
            break;
    }
    return QStringLiteral("-");
}

QString MarkedRow(const QString& mark, const QString& row) {
    constexpr int MarkWidth = 5;
    return Padded(mark, MarkWidth) + "  " + row;
}

QString MovedNote(const memory::Recognition& recognition) {
    if (recognition.kind != memory::Recognition::Kind::Moved) {
        return {};
    }
    return QStringLiteral(" (moved from %1)").arg(ShownDeviceText(recognition.movedFrom));
}

}  // namespace corvane::cli
