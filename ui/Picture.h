#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

class QSvgRenderer;

namespace corvane::ui {

// A picture from the resources, stretched over the whole widget. SVG pictures are drawn at the
// screen's own resolution, so they stay crisp on scaled screens, and drawn once per size: a hover over a
// button repaints the picture under it, and rendering the background anew each time is slow.
class Picture : public QWidget {
    Q_OBJECT
  public:
    Picture(const QString& resource, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const QPixmap& RenderedSvg();

    QSvgRenderer* svg_ = nullptr;
    QPixmap rendered_;  // svg_ at the current size and device pixel ratio
    QImage raster_;
};

}  // namespace corvane::ui
