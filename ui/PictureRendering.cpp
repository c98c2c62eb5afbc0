/*
 * Turns an SVG's resource path into an image without drawing any SVG: a name built from the
 * picture, its pixel size and its look finds a stored copy, which is then decoded. EncodePixels
 * and DecodePixels are the two ends of one format and must change together. PictureAt scales
 * another copy when the exact one is not there, and IconAt collects several sizes through it.
 */
#include "ui/PictureRendering.h"

#include <QFileInfo>
#include <QPixmap>
#include <QResource>
#include <QtEndian>

#include <array>
#include <cstring>
#include <utility>

namespace corvane::ui {
namespace {

constexpr std::array<char, 4> Magic = {'C', 'V', 'P', 'X'};
// Four fields of 4 bytes: the magic at 0, width at 4, height at 8 and the QImage format number at
// 12.
constexpr qsizetype HeaderSize = 16;
// Keeps the size arithmetic small: 4 * 16384 * 16384 is 2^30 bytes, and both sides fit an int.
constexpr int LargestSide = 16384;

// Reads each line as 32-bit pixels, so the image must already be in such a format; EncodePixels
// converts it first.
bool Opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return false;
            }
        }
    }
    return true;
}

quint32 HeaderField(const QByteArray& bytes, int index) {
    return qFromLittleEndian<quint32>(bytes.constData() + 4 * index);
}

// The copy made at build time, or a null image. A copy stored uncompressed is shown from the program's
// own bytes, with nothing unpacked or copied.
QImage Copy(const QString& svg, QSize pixels, GlyphLook look) {
    const QResource copy(PrerenderedResource(svg, pixels, look));
    if (!copy.isValid()) {
        return {};
    }
    // fromRawData copies nothing, so the decoded image depends on the resource staying registered.
    if (copy.compressionAlgorithm() == QResource::NoCompression) {
        return DecodePixels(QByteArray::fromRawData(reinterpret_cast<const char*>(copy.data()), copy.size()));
    }
    return DecodePixels(copy.uncompressedData());
}

}  // namespace

// ":/a/Back.svg" at 32x24, faded, gives "Back-32x24-faded.pixels". The directory is dropped, so
// pictures need distinct base names.
QString PrerenderedName(const QString& svg, QSize pixels, GlyphLook look) {
    return QStringLiteral("%1-%2x%3%4.pixels")
        .arg(QFileInfo(svg).completeBaseName())
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(look == GlyphLook::Faded ? QStringLiteral("-faded") : QString());
}

QString PrerenderedResource(const QString& svg, QSize pixels, GlyphLook look) {
    return QStringLiteral(":/prerendered/") + PrerenderedName(svg, pixels, look);
}

QByteArray EncodePixels(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With every alpha at 255 the pixel values are the same in both formats; RGB32 tells Qt that
    // there is nothing to blend.
    const QImage::Format format = Opaque(pixels) ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    QByteArray bytes(HeaderSize + 4 * qsizetype(pixels.width()) * pixels.height(), Qt::Uninitialized);
    char* out = bytes.data();
    std::memcpy(out, Magic.data(), Magic.size());
    qToLittleEndian<quint32>(quint32(pixels.width()), out + 4);
    qToLittleEndian<quint32>(quint32(pixels.height()), out + 8);
    qToLittleEndian<quint32>(quint32(format), out + 12);
    out += HeaderSize;
    for (int y = 0; y < pixels.height(); ++y) {
        qToLittleEndian<quint32>(pixels.constScanLine(y), pixels.width(), out);
        out += 4 * qsizetype(pixels.width());
    }
    return bytes;
}

QImage DecodePixels(QByteArray bytes) {
    // The length is checked first, as the comparison and the header fields read the first 16
    // bytes.
    if (bytes.size() < HeaderSize || std::memcmp(bytes.constData(), Magic.data(), Magic.size()) != 0) {
        return {};
    }
    const quint32 width = HeaderField(bytes, 1);
    const quint32 height = HeaderField(bytes, 2);
    const quint32 format = HeaderField(bytes, 3);
    // The sides are bounded before they are multiplied, and the length must match exactly: 2x3
    // pixels take 16 + 24 = 40 bytes.
    if (width == 0 || height == 0 || width > LargestSide || height > LargestSide ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
        bytes.size() != HeaderSize + 4 * qsizetype(width) * height) {
        return {};
    }
    const int columns = static_cast<int>(width);
    const int rows = static_cast<int>(height);
    const qsizetype lineBytes = 4 * qsizetype(width);
    const auto* pixels = reinterpret_cast<const uchar*>(bytes.constData() + HeaderSize);
    // Reading in place needs the machine's own byte order and an address divisible by 4; otherwise
    // the pixels are converted into a new image below.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && reinterpret_cast<quintptr>(pixels) % alignof(quint32) == 0) {
        // The image reads the pixels where they are (in the program itself when bytes only refers to them)
        // and lets them go with itself. Read-only: whatever would write to it works on a copy.
        auto* kept = new QByteArray(std::move(bytes));
        return QImage(
            pixels, columns, rows, lineBytes, static_cast<QImage::Format>(format),
            [](void* array) { delete static_cast<QByteArray*>(array); }, kept);
    }
    QImage image(columns, rows, static_cast<QImage::Format>(format));
    for (int y = 0; y < rows; ++y) {
        qFromLittleEndian<quint32>(bytes.constData() + HeaderSize + lineBytes * y, width, image.scanLine(y));
    }
    return image;
}

QImage PictureAt(const QString& svg, QSize size, qreal ratio, GlyphLook look) {
    // Rounded to whole pixels: a side of 25 at ratio 1.5 is 37.5 and becomes 38.
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    QImage image = Copy(svg, pixels, look);
    if (image.isNull()) {
        // A 40x40 picture at ratio 1.5 needs 60x60 pixels and is scaled down from the 80x80 copy.
        // If that is missing too, the image stays null.
        image = Copy(svg, ratio > 1 ? size * 2 : size, look)
                    .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

QIcon IconAt(const QString& svg, std::initializer_list<int> sides) {
    QIcon icon;
    for (const int side : sides) {
        // A side without a copy adds nothing, since QIcon ignores a null pixmap.
        icon.addPixmap(QPixmap::fromImage(PictureAt(svg, QSize(side, side), 1.0)));
    }
    return icon;
}

}  // namespace corvane::ui
