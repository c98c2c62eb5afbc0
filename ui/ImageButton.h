#pragma once

#include <QAbstractButton>
#include <QImage>

namespace corvane::ui {

// A picture button without text or background of its own: the glyph is drawn over whatever lies
// beneath, with a dark frame while the pointer is over it and a sunken one while pressed. The Tab key
// reaches it (a click does not take the focus away from where the user works); while it has the focus a
// dashed frame shows so, and Space, Enter or Return click it. A disabled button draws its glyph faded
// and reacts to nothing, the pointer and the keyboard included.
class ImageButton : public QAbstractButton {
    Q_OBJECT
  public:
    ImageButton(const QString& glyphResource, QWidget* parent);

    QSize sizeHint() const override;

    // Sets the tooltip to show text exactly as it is, spaces included: Qt reads a tooltip that looks
    // like markup as markup, and a device's address is no place for that.
    void SetPlainHint(const QString& text);

  signals:
    // The pointer came onto an enabled button.
    void PointerEntered();
    // The pointer left the button after a PointerEntered.
    void PointerLeft();
    // The button was enabled or disabled, by itself or with its window.
    void EnabledChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The glyph in the look of the button's state, made once per pixel ratio.
    const QImage& Glyph();

    QString glyphResource_;
    QImage plainGlyph_;
    QImage fadedGlyph_;
    bool pointerInside_ = false;
};

}  // namespace corvane::ui
