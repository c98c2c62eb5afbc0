#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

#include <initializer_list>

namespace corvane::ui {

// How a glyph is drawn: as it is, or faded on a disabled button.
enum class GlyphLook { Plain, Faded };
constexpr qreal FadedGlyphOpacity = 0.35;

// The SVG pictures of the main window are rendered at build time (tools/render-pictures), at the sizes
// the window shows them and at pixel ratios 1 and 2, because rendering the background's grid of dots
// took most of start-up. Each copy is kept as raw pixels, which cost nothing to decode. This names the
// copy of the picture svg (a resource path) rendered to pixels pixels.
QString PrerenderedName(const QString& svg, QSize pixels, GlyphLook look);
// The resource path of that copy.
QString PrerenderedResource(const QString& svg, QSize pixels, GlyphLook look);

// The raw pixels with a short header: width, height and format, little-endian.
QByteArray EncodePixels(const QImage& image);
// A null image when bytes are not what EncodePixels makes.
QImage DecodePixels(QByteArray bytes);

// svg stretched over size logical pixels at a device pixel ratio: its copy rendered at build time, or at
// a ratio with no copy the nearest larger copy smoothly scaled. Null when there is no copy at that size.
QImage PictureAt(const QString& svg, QSize size, qreal ratio, GlyphLook look = GlyphLook::Plain);

// An icon of the copies of svg rendered at ratio 1 to squares of the given sides.
QIcon IconAt(const QString& svg, std::initializer_list<int> sides);

}  // namespace corvane::ui
