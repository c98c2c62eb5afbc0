#pragma once

#include <QString>

#include <vector>

#include "net/ShareOpener.h"
#include "ui/MainWindow.h"

namespace corvane::testing {

// Stands in for the desktop's openers of a window: the management pages and the share addresses it
// hands over are written down, and the shares open unless sharesOpen says otherwise.
struct RecordingOpeners {
    explicit RecordingOpeners(ui::TfrmMain& window) {
        window.SetUrlOpener([this](const QString& page) { pages.push_back(page); });
        window.SetShareOpener([this](const QString& address, const auto& done) {
            shares.push_back(address);
            net::ShareOpening outcome;
            outcome.opened = sharesOpen;
            done(outcome);
        });
    }

    std::vector<QString> pages;
    std::vector<QString> shares;
    bool sharesOpen = true;
};

}  // namespace corvane::testing
