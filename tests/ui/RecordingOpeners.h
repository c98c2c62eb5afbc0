#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "net/ShareOpener.h"
#include "ui/MainWindow.h"

namespace corvane::testing {

// Stands in for the desktop's openers of a window: the management pages and the share addresses it
// hands over are written down, and they open unless pagesOpen or sharesOpen says otherwise.
struct RecordingOpeners {
    explicit RecordingOpeners(ui::TfrmMain& window) {
        window.SetUrlOpener(
            [this](const QString& page, const auto& done) { Open(pages, pagesOpen, page, done); });
        window.SetShareOpener(
            [this](const QString& address, const auto& done) { Open(shares, sharesOpen, address, done); });
    }

    std::vector<QString> pages;
    std::vector<QString> shares;
    bool pagesOpen = true;
    bool sharesOpen = true;

  private:
    static void Open(std::vector<QString>& asked, bool opens, const QString& address,
                     const std::function<void(const net::ShareOpening&)>& done) {
        asked.push_back(address);
        net::ShareOpening outcome;
        outcome.opened = opens;
        done(outcome);
    }
};

}  // namespace corvane::testing
