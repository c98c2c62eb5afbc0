#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace corvane::ui {

class Picture;

// The product name and version over the banner. English only: the language switch leaves it alone.
class TfrmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAbout(QWidget* centreOver);

    // Opens a fresh box modally and returns when the user has closed it.
    static void ShowAbout(QWidget* centreOver);

    Picture* Image1;
    Picture* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;

  private:
    void Button1Click();
};

}  // namespace corvane::ui
