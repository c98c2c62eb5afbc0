#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

#include "net/EscapedText.h"

namespace corvane::cli {

// What a terminal may show of a text from outside, as the window shows it too (net/EscapedText.h).
using net::Escaped;
using net::NeedsEscape;

// An error text of the layers below (a socket's, a tool's) on one line.
QString ErrorLine(const std::string& error);

// A device text (bytes as the device sent them) decoded and escaped.
QString ShownDeviceText(const std::string& bytes);
// The same, or "-" for a text that was not sent, or sent empty, as the tables show it.
QString ShownOrDash(const std::string& bytes);

// How many terminal columns text takes: two for wide East Asian characters, none for combining marks.
int DisplayWidth(const QString& text);

// Rows laid out in columns, each as wide as its widest cell, two spaces apart; the last column is
// not padded.
QString AlignedColumns(const std::vector<QStringList>& rows);

// text padded with spaces to width terminal columns.
QString Padded(const QString& text, int width);

// text broken into lines of at most width terminal columns, at spaces; a word longer than a line
// stands on a line of its own.
QString Wrapped(const QString& text, int width);

enum class Tone { Plain, Heading, Good, Warning, Bad };

// --color: Auto colours a terminal only, and neither when NO_COLOR is set to anything nor when TERM is
// "dumb"; Always and Never are the user's word, over both.
enum class ColourChoice { Auto, Always, Never };

// The user's choice for this run, made once before a command runs.
void ChooseColours(ColourChoice choice);
ColourChoice ChosenColours();

class Painter {
  public:
    explicit Painter(std::FILE* stream, ColourChoice choice = ChosenColours());
    QString Paint(const QString& text, Tone tone) const;
    bool Colours() const { return colours_; }

  private:
    bool colours_;
};

// Writes text as UTF-8 at once, so each line is out as soon as it is known; while a command runs until
// stopped, a write held up by its reader gives way to the stop (OutputWrite.h). A failed write is
// remembered, not thrown: it may happen inside the event loop, which no exception may cross.
void Write(std::FILE* stream, const QString& text);

// The error number of the first write to standard output that failed, ECANCELED for one cut short by a
// stop while its reader took no more, or 0 when all went out.
int StandardOutputFailure();

}  // namespace corvane::cli
