#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "net/SearchTargets.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane::ui {

// "Search another network…": one field for targets beyond a router, a line of help, and the reason
// when what was typed cannot be searched. Return searches, Escape closes. Texts in the interface
// language.
class TfrmSearchTargets : public QDialog {
    Q_OBJECT
  public:
    // reader reads the typed targets, looking host names up, and throws net::TargetRefused.
    using Reader = std::function<std::vector<net::SearchTarget>(const std::vector<std::string>&)>;
    TfrmSearchTargets(QWidget* parent, int language, const QString& typed, Reader reader);

    // Targets as read when the dialog was accepted.
    const std::vector<net::SearchTarget>& Targets() const { return targets_; }
    QString Typed() const;

    // Reads the field; closes only when every target can be searched, else tells why and stays.
    void accept() override;

    QLabel* Lab_Targets_Help = nullptr;
    QLineEdit* Edt_Targets = nullptr;
    QLabel* Lab_Targets_Error = nullptr;
    QPushButton* Btn_Search = nullptr;
    QPushButton* Btn_Cancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    int language_;
    Reader reader_;
    std::vector<net::SearchTarget> targets_;
};

}  // namespace corvane::ui
