// The main window's pictures come rendered at build time. Each must look exactly as the SVG rendered
// straight onto the window, which is how they were drawn before, at pixel ratios 1 and 2. The test runs
// at both ratios (ctest runs it a second time with QT_SCALE_FACTOR=2).
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ui/ImageButton.h"
#include "ui/Picture.h"
#include "ui/PictureRendering.h"

using corvane::ui::GlyphLook;
using corvane::ui::ImageButton;
using corvane::ui::Picture;

namespace {

// The reference: an SVG rendered onto what is already drawn, as the windows drew them before.
void RenderSvgOnto(QImage& image, const QString& svg, const QRectF& area, qreal opacity) {
    QPainter painter(&image);
    painter.setOpacity(opacity);
    QSvgRenderer renderer(svg);
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&painter, area);
}

QImage Transparent(QSize size, qreal ratio) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

struct Difference {
    int largest = 0;  // of one colour channel
    double mean = 0;  // over all channels of all pixels
};

// How far two images of the same size are apart.
Difference Compare(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference difference;
    long long total = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            for (const int channel :
                 {std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                  std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))}) {
                difference.largest = std::max(difference.largest, channel);
                total += channel;
            }
        }
    }
    difference.mean = double(total) / (4.0 * left.width() * left.height());
    return difference;
}

constexpr qreal FadedOpacity = 0.35;

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT
  private slots:
    // What the main window shows at ratios 1 and 2 is there, rendered at build time, pixel for pixel as
    // the SVG renders.
    void buildTimeCopiesMatchTheSvg_data() {
        QTest::addColumn<QString>("svg");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("faded");
        QTest::newRow("background") << ":/pictures/background.svg" << QSize(741, 490) << false;
        QTest::newRow("banner") << ":/pictures/banner.svg" << QSize(741, 70) << false;
        QTest::newRow("strip") << ":/pictures/strip.svg" << QSize(741, 13) << false;
        for (const char* glyph : {"refresh", "access", "folder", "cubes", "power"}) {
            const QString svg = QStringLiteral(":/pictures/glyph-%1.svg").arg(QLatin1String(glyph));
            QTest::addRow("%s glyph", glyph) << svg << QSize(80, 80) << false;
            QTest::addRow("%s glyph, faded", glyph) << svg << QSize(80, 80) << true;
        }
    }
    void buildTimeCopiesMatchTheSvg() {
        QFETCH(QString, svg);
        QFETCH(QSize, size);
        QFETCH(bool, faded);
        for (const qreal ratio : {1.0, 2.0}) {
            const QSize pixels = (QSizeF(size) * ratio).toSize();
            const GlyphLook look = faded ? GlyphLook::Faded : GlyphLook::Plain;
            const QResource copy(corvane::ui::PrerenderedResource(svg, pixels, look));
            QVERIFY2(copy.isValid(), qPrintable(copy.fileName()));
            QImage decoded = corvane::ui::DecodePixels(copy.uncompressedData());
            QCOMPARE(decoded.size(), pixels);
            decoded.setDevicePixelRatio(ratio);

            QImage expected = Transparent(size, ratio);
            RenderSvgOnto(expected, svg, QRectF(QPointF(0, 0), QSizeF(size)), faded ? FadedOpacity : 1.0);
            QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
        }
    }

    // A picture drawn on the window, whole or a part of it alone (as under a hovered button), at the
    // screen's pixel ratio.
    void drawsAsTheSvgRenderedDirectly_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::newRow("the whole background")
            << ":/pictures/background.svg" << QSize(741, 490) << QRect(0, 0, 741, 490);
        QTest::newRow("the background under one button")
            << ":/pictures/background.svg" << QSize(741, 490) << QRect(156, 370, 120, 90);
        QTest::newRow("the whole banner")
            << ":/pictures/banner.svg" << QSize(741, 70) << QRect(0, 0, 741, 70);
        QTest::newRow("the strip") << ":/pictures/strip.svg" << QSize(741, 13) << QRect(0, 0, 741, 13);
    }
    void drawsAsTheSvgRenderedDirectly() {
        QFETCH(QString, resource);
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        Picture picture(resource, nullptr);
        picture.resize(size);
        const qreal ratio = picture.devicePixelRatioF();

        QImage drawn = Transparent(size, ratio);
        picture.render(&drawn, area.topLeft(), QRegion(area), QWidget::RenderFlags());
        picture.render(&drawn, area.topLeft(), QRegion(area), QWidget::RenderFlags());  // from the kept copy

        QImage expected = Transparent(size, ratio);
        RenderSvgOnto(expected, resource, QRectF(picture.rect()), 1.0);
        const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
        QCOMPARE(drawn.copy(pixels), expected.copy(pixels));
    }

    // A glyph drawn over the background, enabled and faded. It is composed onto the background from its
    // copy, where the SVG drew each of its shapes straight onto it, so the rounding of a pixel where shapes
    // are partly transparent may differ: by at most three levels of 255, which no eye tells apart.
    void buttonDrawsItsGlyphAsTheSvgRenderedOverTheBackground_data() {
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<bool>("enabled");
        for (const char* glyph : {"refresh", "access", "folder", "cubes", "power"}) {
            const QString svg = QStringLiteral(":/pictures/glyph-%1.svg").arg(QLatin1String(glyph));
            QTest::addRow("%s, enabled", glyph) << svg << true;
            QTest::addRow("%s, disabled", glyph) << svg << false;
        }
    }
    void buttonDrawsItsGlyphAsTheSvgRenderedOverTheBackground() {
        QFETCH(QString, glyph);
        QFETCH(bool, enabled);
        ImageButton button(glyph, nullptr);
        button.resize(120, 90);
        button.setEnabled(enabled);
        const qreal ratio = button.devicePixelRatioF();

        // The background as it lies under Btn_Refresh.
        QImage ground = Transparent(button.size(), ratio);
        RenderSvgOnto(ground, QStringLiteral(":/pictures/background.svg"), QRectF(-8, -370, 741, 490), 1.0);

        QImage drawn = ground;
        button.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        QImage expected = ground;
        RenderSvgOnto(expected, glyph, QRectF(20, 5, 80, 80), enabled ? 1.0 : FadedOpacity);
        QVERIFY(drawn != ground);
        QCOMPARE_LE(Compare(drawn, expected).largest, 3);
    }

    // At a ratio with no copy of its own the picture comes from the copy at ratio 2, scaled to the pixels.
    void aRatioWithoutItsOwnCopyScalesTheLargerCopy() {
        const QString svg = QStringLiteral(":/pictures/background.svg");
        const QImage picture = corvane::ui::PictureAt(svg, QSize(741, 490), 1.5);
        QCOMPARE(picture.size(), QSize(1112, 735));
        QCOMPARE(picture.devicePixelRatio(), 1.5);
        QImage expected = Transparent(QSize(741, 490), 1.5);
        RenderSvgOnto(expected, svg, QRectF(0, 0, 741, 490), 1.0);
        // Smooth scaling softens the dots, and only them.
        QCOMPARE_LE(Compare(picture, expected).mean, 2.0);
        QVERIFY(corvane::ui::PictureAt(svg, QSize(300, 200), 1.0).isNull());
    }

    // What shows at ratio 1 is read where the program holds it: nothing unpacked, nothing copied.
    void copiesAtRatioOneAreShownFromTheProgramsOwnBytes() {
        for (const auto& [svg, size] :
             {std::pair{QStringLiteral(":/pictures/background.svg"), QSize(741, 490)},
              std::pair{QStringLiteral(":/pictures/glyph-refresh.svg"), QSize(80, 80)}}) {
            const QResource stored(corvane::ui::PrerenderedResource(svg, size, GlyphLook::Plain));
            QCOMPARE(stored.compressionAlgorithm(), QResource::NoCompression);
            const QImage picture = corvane::ui::PictureAt(svg, size, 1.0);
            QCOMPARE(picture.constBits(), stored.data() + 16);
        }
    }

    void theWindowIconComesInTheSizesX11Takes() {
        const QIcon icon = corvane::ui::IconAt(QStringLiteral(":/pictures/corvane.svg"), {16, 32, 64, 128});
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    }

    void pixelsSurviveTheirEncoding() {
        QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setPixel(0, 0, qRgba(10, 20, 30, 40));
        image.setPixel(2, 1, qRgba(200, 100, 50, 255));
        QCOMPARE(corvane::ui::DecodePixels(corvane::ui::EncodePixels(image)), image);
        const QImage opaque(image.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(corvane::ui::DecodePixels(corvane::ui::EncodePixels(opaque)).format(), QImage::Format_RGB32);
        QCOMPARE(corvane::ui::DecodePixels(corvane::ui::EncodePixels(opaque)), opaque);
    }

    void malformedPixelsDecodeToNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        const QByteArray good = corvane::ui::EncodePixels(image);
        QByteArray wrongMagic = good;
        wrongMagic[0] = 'X';
        QByteArray noWidth = good;
        noWidth[4] = 0;
        QByteArray hugeHeight = good;
        hugeHeight[11] = 0x7F;
        QByteArray otherFormat = good;
        otherFormat[12] = char(QImage::Format_Indexed8);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only, cut short") << good.left(10);
        QTest::newRow("wrong magic") << wrongMagic;
        QTest::newRow("zero width") << noWidth;
        QTest::newRow("a height larger than any picture") << hugeHeight;
        QTest::newRow("a format it does not write") << otherFormat;
        QTest::newRow("a pixel missing") << good.chopped(4);
        QTest::newRow("a pixel too many") << good + QByteArray(4, '\0');
    }
    void malformedPixelsDecodeToNothing() {
        QFETCH(QByteArray, bytes);
        QVERIFY(corvane::ui::DecodePixels(bytes).isNull());
    }
};

QTEST_MAIN(PictureTest)
#include "PictureTest.moc"
