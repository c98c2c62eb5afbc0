#pragma once

#include <QFont>

namespace corvane::ui {

// The windows' font at a character height in pixels: Tahoma where installed, otherwise the system's
// sans font. Chinese captions take their glyphs from fontconfig's fallback.
QFont TahomaFont(int pixelSize);

}  // namespace corvane::ui
