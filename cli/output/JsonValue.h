#pragma once

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace corvane::cli {

// A JSON value that keeps an object's members in the order they were given, and its writer. Qt's own
// writer sorts the keys and leaves most characters that a terminal acts on unescaped.
class JsonValue {
  public:
    using Member = std::pair<QString, JsonValue>;

    JsonValue() = default;           // null
    JsonValue(const QString& text);  // NOLINT(google-explicit-constructor): a string
    JsonValue(long long number);     // NOLINT(google-explicit-constructor)

    // An empty text, or none, is null: one rule for every field a device did not give.
    static JsonValue TextOrNull(const QString& text);
    // Named, not a constructor: a bool would take every pointer and number given by mistake.
    static JsonValue Boolean(bool value);
    static JsonValue Object(std::initializer_list<Member> members);
    static JsonValue Array(std::vector<JsonValue> elements);

    // One line, with ", " between members and ": " after a key.
    QString Line() const;
    // Two spaces of indentation a level, one member or element a line; an empty array or object as [] or
    // {}. No line break after the last line.
    QString Indented() const;

  private:
    enum class Kind { Null, Boolean, Text, Number, Array, Object };

    void WriteTo(QString& out, int depth, bool indented) const;

    Kind kind_ = Kind::Null;
    QString text_;
    long long number_ = 0;
    std::vector<JsonValue> elements_;  // of an array, or the values of an object
    std::vector<QString> keys_;        // of an object, aligned with elements_
};

// text as a JSON string, quotes included. Besides the quote and the backslash, every character that
// NeedsEscape (net/EscapedText.h) is written as \uXXXX (a pair of them beyond U+FFFF), so a document shown
// in a terminal cannot steer it either.
QString JsonString(const QString& text);

}  // namespace corvane::cli
