// "Search another network…" (Ctrl+L, and the device list's menu): a search to addresses beyond a
// router, whose targets every later Refresh searches again for the rest of the run.
#include <QKeySequence>
#include <QShortcut>

#include "ui/MainWindow.h"
#include "ui/SearchTargetsDialog.h"

namespace corvane::ui {

void TfrmMain::SetUpSearchTargets() {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    shortcut->setObjectName(QStringLiteral("SearchAnotherNetworkShortcut"));
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this,
            [this] { RunHandler([this] { SearchAnotherNetwork(); }); });
}

void TfrmMain::SetHostLookup(net::HostLookup lookup) {
    hostLookup_ = std::move(lookup);
}

void TfrmMain::SearchAnotherNetwork() {
    std::vector<net::SearchTarget> targets;
    {
        TfrmSearchTargets dialog(
            this, LanguageIndex, targetsTyped_, [this](const std::vector<std::string>& typed) {
                std::vector<net::SearchTarget> read =
                    net::ReadTargets(typed, hostLookup_ ? hostLookup_ : net::HostLookup(&net::LookUpHost));
                // As corvane-cli refuses it: a search there would find nothing, and say nothing of why.
                if (const std::optional<net::TargetProblem> problem = net::LeadsToThisComputer(read)) {
                    throw net::TargetRefused(*problem);
                }
                return read;
            });
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // What was typed stays for the next time, searched or not; nothing of it is written anywhere.
        targetsTyped_ = dialog.Typed();
        if (!accepted) {
            ActivateAfterOwnDialog();
            return;
        }
        targets = dialog.Targets();
    }
    ActivateAfterOwnDialog();
    // The devices already listed stay; the new ones are listed as they answer, and Refresh asks the
    // targets again.
    session_.AddTargets(std::move(targets), firstSearchWait_);
    AwaitAnswers(firstSearchWait_);
}

}  // namespace corvane::ui
