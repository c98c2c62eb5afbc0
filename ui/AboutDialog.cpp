#include "ui/AboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/ArtworkPalette.h"
#include "ui/DialogFrame.h"
#include "ui/Fonts.h"
#include "ui/Picture.h"

namespace corvane::ui {
namespace {

QLabel* TextOverBanner(const QString& name, const QString& text, int top, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TahomaFont(15));
    label->setForegroundRole(QPalette::WindowText);
    label->move(256, top);
    label->adjustSize();
    return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* centreOver)
    : QDialog(centreOver, DialogFrameFlags),
      Image1(new Picture(QStringLiteral(":/pictures/banner.svg"), this)),
      Image2(new Picture(QStringLiteral(":/pictures/about-strip.jpg"), this)),
      Label1(TextOverBanner(QStringLiteral("Label1"), QStringLiteral("Corvane Version 1.032"), 8, this)),
      Label2(TextOverBanner(QStringLiteral("Label2"), QStringLiteral("Finds the storage on your network"), 32,
                            this)),
      Button1(new QPushButton(QStringLiteral("Close"), this)) {
    SetUpDialogFrame(*this, QStringLiteral("TfrmAbout"), 741, 83);
    setWindowTitle(QStringLiteral("About"));
    setPalette(ArtworkPalette());

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 741, 70);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 70, 741, 13);
    Image1->lower();
    Image2->lower();

    SetUpPlainButton(*Button1, QStringLiteral("Button1"), {658, 50, 75, 25});
    Button1->setFocus();
    connect(Button1, &QPushButton::clicked, this, &TfrmAbout::Button1Click);
}

void TfrmAbout::Button1Click() {
    reject();
}

void TfrmAbout::ShowAbout(QWidget* centreOver) {
    TfrmAbout box(centreOver);
    box.exec();
}

}  // namespace corvane::ui
