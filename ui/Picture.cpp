#include "ui/Picture.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace corvane::ui {

Picture::Picture(const QString& resource, QWidget* parent) : QWidget(parent) {
    if (resource.endsWith(QLatin1String(".svg"))) {
        svg_ = new QSvgRenderer(resource, this);
        svg_->setAspectRatioMode(Qt::IgnoreAspectRatio);
    } else {
        raster_.load(resource);
    }
}

const QPixmap& Picture::RenderedSvg() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (rendered_.size() != pixels || rendered_.devicePixelRatio() != ratio) {
        rendered_ = QPixmap(pixels);
        rendered_.setDevicePixelRatio(ratio);
        rendered_.fill(Qt::transparent);
        QPainter painter(&rendered_);
        svg_->render(&painter, QRectF(QPointF(0, 0), QSizeF(size())));
    }
    return rendered_;
}

void Picture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (svg_ != nullptr) {
        const QPixmap& pixmap = RenderedSvg();
        const QRect area = event->rect();
        const qreal ratio = pixmap.devicePixelRatio();
        painter.drawPixmap(area, pixmap,
                           QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), raster_);
    }
}

}  // namespace corvane::ui
