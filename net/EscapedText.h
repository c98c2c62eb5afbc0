#pragma once

#include <QString>

namespace corvane::net {

// True for a character a terminal may act on or hide: the C0 and C1 controls, DEL, the invisible
// formatting characters (bidirectional controls, zero-width characters, the byte-order mark), the line
// and paragraph separators, and code points that are unassigned, private or unpaired surrogates.
bool NeedsEscape(char32_t code);

// A text from outside (a device's, another program's name) as a terminal or a box may show it: every
// control character, bidirectional control and other invisible formatting character written as an
// escape (\x1b, \u202e), and the backslash doubled, so the text can neither move the cursor, change
// colours nor reorder the line.
QString Escaped(const QString& text);

}  // namespace corvane::net
