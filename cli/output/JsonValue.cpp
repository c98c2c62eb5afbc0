#include "cli/output/JsonValue.h"

#include "cli/output/Terminal.h"

namespace corvane::cli {
namespace {

void AppendUnit(QString& out, char16_t unit) {
    out += QStringLiteral("\\u%1").arg(static_cast<uint>(unit), 4, 16, QLatin1Char('0'));
}

void NewLine(QString& out, int depth) {
    out += QLatin1Char('\n');
    out += QString(2 * depth, QLatin1Char(' '));
}

}  // namespace

JsonValue::JsonValue(const QString& text) : kind_(Kind::Text), text_(text) {}

JsonValue::JsonValue(long long number) : kind_(Kind::Number), number_(number) {}

JsonValue JsonValue::Boolean(bool value) {
    JsonValue boolean;
    boolean.kind_ = Kind::Boolean;
    boolean.number_ = value ? 1 : 0;
    return boolean;
}

JsonValue JsonValue::TextOrNull(const QString& text) {
    return text.isEmpty() ? JsonValue() : JsonValue(text);
}

JsonValue JsonValue::Object(std::initializer_list<Member> members) {
    JsonValue value;
    value.kind_ = Kind::Object;
    for (const Member& member : members) {
        value.keys_.push_back(member.first);
        value.elements_.push_back(member.second);
    }
    return value;
}

JsonValue JsonValue::Array(std::vector<JsonValue> elements) {
    JsonValue value;
    value.kind_ = Kind::Array;
    value.elements_ = std::move(elements);
    return value;
}

QString JsonValue::Line() const {
    QString out;
    WriteTo(out, 0, false);
    return out;
}

QString JsonValue::Indented() const {
    QString out;
    WriteTo(out, 0, true);
    return out;
}

void JsonValue::WriteTo(QString& out, int depth, bool indented) const {
    switch (kind_) {
        case Kind::Null:
            out += QStringLiteral("null");
            return;
        case Kind::Boolean:
            out += number_ != 0 ? QStringLiteral("true") : QStringLiteral("false");
            return;
        case Kind::Text:
            out += JsonString(text_);
            return;
        case Kind::Number:
            out += QString::number(number_);
            return;
        case Kind::Array:
        case Kind::Object:
            break;
    }
    const bool object = kind_ == Kind::Object;
    out += QLatin1Char(object ? '{' : '[');
    for (std::size_t index = 0; index < elements_.size(); ++index) {
        if (index > 0) {
            out += QLatin1Char(',');
            if (!indented) {
                out += QLatin1Char(' ');
            }
        }
        if (indented) {
            NewLine(out, depth + 1);
        }
        if (object) {
            out += JsonString(keys_[index]) + QStringLiteral(": ");
        }
        elements_[index].WriteTo(out, depth + 1, indented);
    }
    if (indented && !elements_.empty()) {
        NewLine(out, depth);
    }
    out += QLatin1Char(object ? '}' : ']');
}

QString JsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    out.reserve(text.size() + 2);
    for (const char32_t code : text.toUcs4()) {
        if (code == U'"' || code == U'\\') {
            out += QLatin1Char('\\');
            out += QChar(static_cast<char16_t>(code));
            continue;
        }
        // One or two UTF-16 units. (QString::fromUcs4 would take a lone U+FEFF for a byte-order mark and
        // drop it.)
        const auto unitsOf = QChar::fromUcs4(code);
        const QStringView units = unitsOf;
        if (NeedsEscape(code)) {
            for (const QChar unit : units) {
                AppendUnit(out, unit.unicode());
            }
        } else {
            out += units;
        }
    }
    return out + QLatin1Char('"');
}

}  // namespace corvane::cli
