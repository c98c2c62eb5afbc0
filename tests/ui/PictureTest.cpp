// A picture drawn from its once-rendered copy must look exactly as the picture rendered straight onto the
// window would, for the whole widget and for a part of it repainted alone (as under a hovered button).
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include "ui/Picture.h"

using corvane::ui::Picture;

class PictureTest : public QObject {
    Q_OBJECT
  private slots:
    void drawsAsTheSvgRenderedDirectly_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QRect>("area");
        QTest::newRow("the whole background") << ":/pictures/background.svg" << QRect(0, 0, 741, 490);
        QTest::newRow("the background under one button")
            << ":/pictures/background.svg" << QRect(156, 370, 120, 90);
        QTest::newRow("the whole banner") << ":/pictures/banner.svg" << QRect(0, 0, 741, 70);
    }
    void drawsAsTheSvgRenderedDirectly() {
        QFETCH(QString, resource);
        QFETCH(QRect, area);
        Picture picture(resource, nullptr);
        picture.resize(741, area.bottom() + 1);

        QImage drawn(picture.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        picture.render(&drawn, area.topLeft(), QRegion(area), QWidget::RenderFlags());
        picture.render(&drawn, area.topLeft(), QRegion(area), QWidget::RenderFlags());  // from the kept copy

        QImage expected(picture.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setClipRect(area);
            QSvgRenderer svg(resource);
            svg.setAspectRatioMode(Qt::IgnoreAspectRatio);
            svg.render(&painter, QRectF(picture.rect()));
        }
        QCOMPARE(drawn.copy(area), expected.copy(area));
    }
};

QTEST_MAIN(PictureTest)
#include "PictureTest.moc"
