#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

namespace corvane::cli {

// A device text as a terminal may show it: every control character, bidirectional control and other
// invisible formatting character written as an escape (\x1b, \u202e), and the backslash doubled, so
// a device can neither move the cursor, change colours nor reorder the line.
QString Escaped(const QString& text);

// A device text (bytes as the device sent them) decoded and escaped.
QString ShownDeviceText(const std::string& bytes);

// How many terminal columns text takes: two for wide East Asian characters, none for combining marks.
int DisplayWidth(const QString& text);

// Rows laid out in columns, each as wide as its widest cell, two spaces apart; the last column is
// not padded.
QString AlignedColumns(const std::vector<QStringList>& rows);

// text padded with spaces to width terminal columns.
QString Padded(const QString& text, int width);

enum class Tone { Plain, Heading, Good, Warning, Bad };

// Colour only for a terminal, and never when NO_COLOR is set to anything.
class Painter {
  public:
    explicit Painter(std::FILE* stream);
    QString Paint(const QString& text, Tone tone) const;
    bool Colours() const { return colours_; }

  private:
    bool colours_;
};

// Writes text in the locale's encoding and flushes, so each line is out as soon as it is known.
void Write(std::FILE* stream, const QString& text);

}  // namespace corvane::cli
