#pragma once

#include <QImage>
#include <QWidget>

class QSvgRenderer;

namespace corvane::ui {

// A picture from the resources, stretched over the whole widget. SVG pictures are drawn at the
// screen's own resolution, so they stay crisp on scaled screens.
class Picture : public QWidget {
    Q_OBJECT
  public:
    Picture(const QString& resource, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSvgRenderer* svg_ = nullptr;
    QImage raster_;
};

}  // namespace corvane::ui
