#include "ui/IsolatedText.h"

#include <QList>

namespace corvane::ui {
namespace {

constexpr char16_t FirstStrongIsolate = u'\u2068';
constexpr char16_t PopDirectionalIsolate = u'\u2069';

// Left-to-right letters, European digits and neutrals leave the text around them in its order.
bool CanReorderNeighbours(uint character) {
    switch (QChar::direction(character)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString IsolatedDeviceText(const QString& text) {
    bool reorders = false;
    qsizetype open = 0;      // isolates the text opens and does not close
    qsizetype unopened = 0;  // pops of isolates it never opened
    for (const uint character : text.toUcs4()) {
        reorders = reorders || CanReorderNeighbours(character);
        const QChar::Direction direction = QChar::direction(character);
        if (direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI) {
            ++open;
        } else if (direction == QChar::DirPDI) {
            if (open > 0) {
                --open;
            } else {
                ++unopened;
            }
        }
    }
    if (!reorders) {
        return text;
    }
    return QString(unopened + 1, QChar(FirstStrongIsolate)) + text +
           QString(open + 1, QChar(PopDirectionalIsolate));
}

}  // namespace corvane::ui
