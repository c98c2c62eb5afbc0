#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace corvane::ui {

// A short text under a caption, closed with "Close" or the close box. Unicode throughout, so the
// Chinese notices show as such.
class TfrmErrorMessage : public QDialog {
    Q_OBJECT
  public:
    TfrmErrorMessage();

    // Opens a fresh dialog with caption and text, modally, and returns when the user has closed it.
    static void ShowMessageDialog(const QString& caption, const QString& text);

    QPlainTextEdit* TntMemo1;
    QPushButton* TntBitBtn1;

  private:
    void TntBitBtn1Click();
};

}  // namespace corvane::ui
