#pragma once

#include <QListWidget>

namespace corvane::ui {

// A list box whose Click tells that the user acted on it: a left-button click anywhere in the list,
// on the selected item or below the last one as well, or a key that moved the selection. Changes that
// the program makes (clearing, adding, selecting) raise nothing. Only the left button selects.
class ListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent);

  signals:
    void Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool leftPressed_ = false;
};

}  // namespace corvane::ui
