#pragma once

#include <QRect>

class QGroupBox;

namespace corvane::ui {

// The line a group box's caption is drawn on, within the box: as high as its glyphs' fonts need, the
// fallback fonts of Chinese glyphs included.
QRect CaptionLine(const QGroupBox& box);

}  // namespace corvane::ui
