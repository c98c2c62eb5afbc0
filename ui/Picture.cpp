/*
 * Paints one resource over the whole widget by a path fixed in the constructor, where only a
 * lower-case ".svg" ending leads to the cached image.
 */
#include "ui/Picture.h"

#include <QPaintEvent>
#include <QPainter>

#include "ui/PictureRendering.h"

namespace corvane::ui {

Picture::Picture(const QString& resource, QWidget* parent) : QWidget(parent) {
    if (resource.endsWith(QLatin1String(".svg"))) {
        svg_ = resource;
    } else {
        raster_.load(resource);
    }
}

const QImage& Picture::RenderedSvg() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The size alone is not enough: 100x100 at ratio 2 and 200x200 at ratio 1 both need 200x200
    // pixels.
    if (rendered_.size() != pixels || rendered_.devicePixelRatio() != ratio) {
        rendered_ = PictureAt(svg_, size(), ratio);
    }
    return rendered_;
}

void Picture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!svg_.isEmpty()) {
        const QImage& image = RenderedSvg();
        const QRect area = event->rect();
        const qreal ratio = image.devicePixelRatio();
        // The source rectangle counts image pixels: at ratio 2, a 20x10 area at (10, 5) reads
        // 40x20 pixels from (20, 10).
        painter.drawImage(area, image,
                          QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), raster_);
    }
}

}  // namespace corvane::ui
