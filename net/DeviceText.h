#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace corvane::net {

// Device texts arrive as bytes. Valid UTF-8 reads as UTF-8; any other bytes read as GB18030 (a
// superset of GBK and ASCII), which devices set up on Chinese systems send. Bytes that are neither
// show as U+FFFD.
QString FromDevice(std::string_view bytes);

// A text of this program's own (typed in, or shown), as bytes: UTF-8.
std::string ToDevice(const QString& text);

// The bytes behind a shown text: the bytes received while the text still shows them, else the text's
// own bytes (the user has edited it). Two texts that differ only in bytes that decode alike stay apart.
std::string BytesShown(const QString& shown, std::string_view received);

}  // namespace corvane::net
