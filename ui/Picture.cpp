#include "ui/Picture.h"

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

void Picture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (svg_ != nullptr) {
        svg_->render(&painter, rect());
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), raster_);
    }
}

}  // namespace corvane::ui
