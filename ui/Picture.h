#pragma once

#include <QImage>
#include <QWidget>

namespace corvane::ui {

// A picture from the resources, stretched over the whole widget. SVG pictures are shown at the screen's
// own resolution, so they stay crisp on scaled screens, and made once per size: a hover over a button
// repaints the picture under it. The main window's pictures come rendered at build time (PictureAt).
class Picture : public QWidget {
    Q_OBJECT
  public:
    Picture(const QString& resource, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const QImage& RenderedSvg();

    QString svg_;      // empty for a raster picture
    QImage rendered_;  // svg_ at the current size and device pixel ratio
    QImage raster_;
};

}  // namespace corvane::ui
