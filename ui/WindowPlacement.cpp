#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace corvane::ui {
namespace {

QScreen* PointerScreen() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

// The frame of another visible window of the program: the window manager draws its frames alike.
QMargins FrameOfAnotherWindow(const QWidget& window) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->windowType() != Qt::Popup &&
            other->windowType() != Qt::ToolTip) {
            const QRect inner = other->geometry();
            const QRect outer = other->frameGeometry();
            return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom()};
        }
    }
    return {};
}

// Where a frame of this size starts when centred on area; one larger than the area keeps its top left
// corner, with the title bar, on it.
QPoint CentredCorner(const QRect& area, const QSize& frame) {
    return {area.left() + std::max(0, (area.width() - frame.width()) / 2),
            area.top() + std::max(0, (area.height() - frame.height()) / 2)};
}

class FrameCentring : public QObject {
  public:
    // The screen is chosen once, where the pointer is when the window is made.
    FrameCentring(QWidget& window, const QRect& area) : QObject(&window), window_(window), area_(area) {
        window_.installEventFilter(this);
        const QMargins estimate =
            window_.windowHandle() != nullptr ? QMargins() : FrameOfAnotherWindow(window_);
        PlaceBy(window_.frameGeometry().size().grownBy(estimate));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) {
            return false;
        }
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                if (window_.windowHandle() != nullptr && window_.frameGeometry().size() != placedFrame_) {
                    PlaceBy(window_.frameGeometry().size());
                }
                break;
            case QEvent::WindowActivate:
            case QEvent::Hide:
                window_.removeEventFilter(this);
                deleteLater();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void PlaceBy(QSize frame) {
        placedFrame_ = frame;
        window_.move(CentredCorner(area_, frame));
    }

    QWidget& window_;
    const QRect area_;
    QSize placedFrame_;
};

}  // namespace

void CentreOnPointerScreen(QWidget& window) {
    if (const QScreen* screen = PointerScreen()) {
        new FrameCentring(window, screen->availableGeometry());
    }
}

}  // namespace corvane::ui
