#include "net/EscapedText.h"

#include <QList>

namespace corvane::net {
namespace {

QString EscapeOf(char32_t code) {
    if (code < 0x80) {
        return QStringLiteral("\\x%1").arg(static_cast<uint>(code), 2, 16, QLatin1Char('0'));
    }
    if (code <= 0xFFFF) {
        return QStringLiteral("\\u%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0'));
    }
    return QStringLiteral("\\U%1").arg(static_cast<uint>(code), 8, 16, QLatin1Char('0'));
}

}  // namespace

bool NeedsEscape(char32_t code) {
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
        return true;  // C0 and C1 controls, DEL
    }
    switch (QChar::category(code)) {
        case QChar::Other_Format:         // bidirectional controls (U+202A..U+202E, U+2066..U+2069), ZWJ ...
        case QChar::Separator_Line:       // U+2028
        case QChar::Separator_Paragraph:  // U+2029
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Other_PrivateUse:
            return true;
        default:
            return false;
    }
}

QString Escaped(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        if (code == U'\\') {
            shown += QStringLiteral("\\\\");
        } else if (NeedsEscape(code)) {
            shown += EscapeOf(code);
        } else {
            shown += QString::fromUcs4(&code, 1);
        }
    }
    return shown;
}

}  // namespace corvane::net
