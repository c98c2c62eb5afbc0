#include "ui/ImageButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

#include "ui/PictureRendering.h"

namespace corvane::ui {
namespace {

constexpr int GlyphSize = 80;

// Dark dashes over a light line, so that the frame stands out over light and dark parts of the picture
// behind the button alike.
void DrawFocusFrame(QPainter& painter, const QRect& area) {
    const QRect frame = area.adjusted(3, 3, -4, -4);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(frame);
    QPen dashes(QColor(0x10, 0x10, 0x10), 2, Qt::DashLine);
    painter.setPen(dashes);
    painter.drawRect(frame);
}

}  // namespace

ImageButton::ImageButton(const QString& glyphResource, QWidget* parent)
    : QAbstractButton(parent), glyphResource_(glyphResource) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize ImageButton::sizeHint() const {
    return {GlyphSize + 40, GlyphSize + 10};
}

void ImageButton::SetPlainHint(const QString& text) {
    // Escaped rich text with white-space kept: Qt's plain-text form would fold runs of spaces and drop
    // those at either end, or turn them into no-break spaces.
    setToolTip(text.isEmpty() ? QString()
                              : QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
                                    QStringLiteral("</p>"));
}

const QImage& ImageButton::Glyph() {
    const GlyphLook look = isEnabled() ? GlyphLook::Plain : GlyphLook::Faded;
    QImage& glyph = look == GlyphLook::Plain ? plainGlyph_ : fadedGlyph_;
    const qreal ratio = devicePixelRatioF();
    if (glyph.isNull() || glyph.devicePixelRatio() != ratio) {
        glyph = PictureAt(glyphResource_, QSize(GlyphSize, GlyphSize), ratio, look);
    }
    return glyph;
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool pressed = isEnabled() && isDown();
    QRectF glyphArea(0, 0, GlyphSize, GlyphSize);
    glyphArea.moveCenter(QRectF(rect()).center());
    if (pressed) {
        glyphArea.translate(1, 1);
    }
    painter.drawImage(glyphArea.topLeft(), Glyph());

    if (pressed || (isEnabled() && underMouse())) {
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        const QColor dark(0x40, 0x40, 0x40);
        const QColor light(Qt::white);
        // Raised while hovered, sunken while pressed.
        painter.setPen(pressed ? dark : light);
        painter.drawLine(frame.topLeft(), frame.topRight());
        painter.drawLine(frame.topLeft(), frame.bottomLeft());
        painter.setPen(pressed ? light : dark);
        painter.drawLine(frame.bottomLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomRight());
    }
    if (hasFocus()) {
        DrawFocusFrame(painter, rect());
    }
}

// Space is the button's own key already; Enter and Return click it as they do a push button, once
// however long they are held.
void ImageButton::keyPressEvent(QKeyEvent* event) {
    const bool enterKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enterKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isEnabled()) {
        event->accept();
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ImageButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        emit EnabledChanged();
    }
}

void ImageButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (isEnabled() && !pointerInside_) {
        pointerInside_ = true;
        update();
        emit PointerEntered();
    }
}

void ImageButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
    if (pointerInside_) {
        pointerInside_ = false;
        emit PointerLeft();
    }
}

}  // namespace corvane::ui
