#include "ui/SearchTargetsDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/CaptionTable.h"

namespace corvane::ui {
namespace {

QString Pick(int language, const LanguageText& text) {
    return QString::fromUtf8(PickByLanguage(language, text));
}

// The reason in the interface language, naming the target as typed.
QString Reason(int language, const net::TargetProblem& problem) {
    const QString typed = QString::fromStdString(problem.typed);
    switch (problem.kind) {
        case net::TargetProblem::Kind::NotLookedUp:
            return Pick(language, TargetNotLookedUpText).arg(typed);
        case net::TargetProblem::Kind::TooWide:
            return Pick(language, TargetTooWideText).arg(typed).arg(problem.addresses);
        case net::TargetProblem::Kind::ThisComputer:
            return Pick(language, TargetThisComputerText)
                .arg(typed, QString::fromStdString(net::DottedText(problem.address)));
        case net::TargetProblem::Kind::Malformed:
            break;
    }
    return Pick(language, TargetMalformedText).arg(typed);
}

}  // namespace

TfrmSearchTargets::TfrmSearchTargets(QWidget* parent, int language, const QString& typed, Reader reader)
    : QDialog(parent), language_(language), reader_(std::move(reader)) {
    setObjectName(QStringLiteral("TfrmSearchTargets"));
    setWindowTitle(Pick(language, SearchTargetsTitle));
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size its wrapped texts need, and grows when a reason appears or the desktop's
    // font changes: a window keeps the size it was shown with otherwise, and cuts what comes later.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Lab_Targets_Help = new QLabel(Pick(language, SearchTargetsHelp), this);
    Lab_Targets_Help->setObjectName(QStringLiteral("Lab_Targets_Help"));
    Lab_Targets_Help->setWordWrap(true);
    layout->addWidget(Lab_Targets_Help);

    Edt_Targets = new QLineEdit(typed, this);
    Edt_Targets->setObjectName(QStringLiteral("Edt_Targets"));
    Edt_Targets->setPlaceholderText(QString::fromUtf8(SearchTargetsExample));
    Edt_Targets->setMinimumWidth(360);
    // A screen reader names the field by the help above it.
    Lab_Targets_Help->setBuddy(Edt_Targets);
    Edt_Targets->setAccessibleName(Pick(language, SearchTargetsTitle));
    Edt_Targets->setAccessibleDescription(Lab_Targets_Help->text());
    layout->addWidget(Edt_Targets);

    Lab_Targets_Error = new QLabel(this);
    Lab_Targets_Error->setObjectName(QStringLiteral("Lab_Targets_Error"));
    Lab_Targets_Error->setWordWrap(true);
    Lab_Targets_Error->setTextFormat(Qt::PlainText);
    Lab_Targets_Error->hide();
    layout->addWidget(Lab_Targets_Error);

    auto* buttons = new QDialogButtonBox(this);
    Btn_Search = buttons->addButton(Pick(language, SearchTargetsSearch), QDialogButtonBox::AcceptRole);
    Btn_Search->setObjectName(QStringLiteral("Btn_Search"));
    Btn_Search->setDefault(true);
    Btn_Cancel = buttons->addButton(Pick(language, SearchTargetsCancel), QDialogButtonBox::RejectRole);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSearchTargets::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmSearchTargets::reject);
    layout->addWidget(buttons);

    Edt_Targets->selectAll();
    Edt_Targets->setFocus(Qt::OtherFocusReason);
}

// Opened by the user's own key or click: it takes the keyboard at once, the field first.
void TfrmSearchTargets::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activateWindow();
    Edt_Targets->setFocus(Qt::OtherFocusReason);
}

QString TfrmSearchTargets::Typed() const {
    return Edt_Targets->text();
}

void TfrmSearchTargets::accept() {
    const std::vector<std::string> typed = net::SplitTargets(Typed().toStdString());
    QString reason;
    if (typed.empty()) {
        reason = Pick(language_, TargetsEmptyText);
    } else {
        try {
            targets_ = reader_(typed);
        } catch (const net::TargetRefused& refused) {
            reason = Reason(language_, refused.Problem());
        }
    }
    if (reason.isEmpty()) {
        QDialog::accept();
        return;
    }
    targets_.clear();
    Lab_Targets_Error->setText(reason);
    Lab_Targets_Error->show();
    // Told where the user is: the field keeps the focus, and a screen reader reads the reason out.
    Edt_Targets->setAccessibleDescription(reason);
    Edt_Targets->setFocus(Qt::OtherFocusReason);
    Edt_Targets->selectAll();
}

}  // namespace corvane::ui
