// Renders the main window's SVG pictures at build time to the raw pixels that the window then shows as
// they are (ui/PictureRendering.h).
//   corvane_render_pictures OUT_DIR PICTURE=WIDTHxHEIGHT[@1][+faded]...
// PICTURE is a resource path (:/pictures/...). WIDTHxHEIGHT is the size the window shows it at, in
// logical pixels; it is rendered at pixel ratios 1 and 2, or with @1 at ratio 1 only, and with +faded
// also in the faded look of a disabled button's glyph.
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>
#include <vector>

#include "ui/PictureRendering.h"

using corvane::ui::GlyphLook;

namespace {

// The SVG stretched over size at ratio, on a transparent ground: as the window drew it when it rendered
// its pictures itself.
QImage RenderSvgPicture(const QString& svg, QSize size, qreal ratio, GlyphLook look) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        return {};
    }
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (look == GlyphLook::Faded) {
        painter.setOpacity(corvane::ui::FadedGlyphOpacity);
    }
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool Write(const QDir& out, const QString& svg, QSize size, qreal ratio, GlyphLook look) {
    const QImage image = RenderSvgPicture(svg, size, ratio, look);
    if (image.isNull()) {
        std::fprintf(stderr, "corvane_render_pictures: %s is no SVG picture\n", qPrintable(svg));
        return false;
    }
    QSaveFile file(out.filePath(corvane::ui::PrerenderedName(svg, image.size(), look)));
    if (!file.open(QIODevice::WriteOnly) || file.write(corvane::ui::EncodePixels(image)) < 0 ||
        !file.commit()) {
        std::fprintf(stderr, "corvane_render_pictures: cannot write %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);  // the banner's lettering needs the fonts
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: corvane_render_pictures OUT_DIR PICTURE=WIDTHxHEIGHT[@1][+faded]...\n");
        return 2;
    }
    const QDir out(arguments[1]);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "corvane_render_pictures: cannot make %s\n", qPrintable(arguments[1]));
        return 1;
    }
    static const QRegularExpression job(
        QStringLiteral("^(:/.+\\.svg)=([1-9][0-9]*)x([1-9][0-9]*)(@1)?(\\+faded)?$"));
    for (const QString& argument : arguments.mid(2)) {
        const QRegularExpressionMatch match = job.match(argument);
        if (!match.hasMatch()) {
            std::fprintf(stderr, "corvane_render_pictures: not PICTURE=WIDTHxHEIGHT[@1][+faded]: %s\n",
                         qPrintable(argument));
            return 2;
        }
        const QString svg = match.captured(1);
        const QSize size(match.captured(2).toInt(), match.captured(3).toInt());
        const std::vector<qreal> ratios =
            match.hasCaptured(4) ? std::vector<qreal>{1.0} : std::vector<qreal>{1.0, 2.0};
        for (const qreal ratio : ratios) {
            if (!Write(out, svg, size, ratio, GlyphLook::Plain) ||
                (match.hasCaptured(5) && !Write(out, svg, size, ratio, GlyphLook::Faded))) {
                return 1;
            }
        }
    }
    return 0;
}
