/*
 * Builds the font in pixels, so logical DPI does not resize it.
 */
#include "ui/Fonts.h"

namespace corvane::ui {

QFont TahomaFont(int pixelSize) {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace corvane::ui
