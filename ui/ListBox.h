#pragma once

#include <QListWidget>

namespace corvane::ui {

// A list box whose Click tells that the user acted on it: a left-button click anywhere in the list,
// on the selected item or below the last one as well, a press that changed the selection wherever it
// was let go, or a key that moved the selection. Changes that the program makes (clearing, adding,
// selecting) raise nothing. Only the left button selects, and the user cannot leave the list without a
// selected item once one is selected: the window always shows the details of the selected device.
class ListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent);

    // A notice drawn inside the list while it has no items, not an item of it, and its accessible
    // description, so that a screen reader hears it too. An empty text takes it away; so does the first
    // item added.
    void SetEmptyNotice(const QString& text);
    QString EmptyNotice() const { return emptyNotice_; }

  signals:
    void Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    bool leftPressed_ = false;
    int selectedAtPress_ = -1;
    QString emptyNotice_;
};

}  // namespace corvane::ui
