#pragma once

#include <QListWidget>
#include <QStringList>
#include <QTest>

#include "FakeMessageBoxes.h"
#include "net/UdpEndpoint.h"
#include "ui/MainWindow.h"

namespace corvane::testing {

// The window over the real endpoint in the network lab, shown and, when active is true, activated: its
// first search is under way.
struct LabWindow {
    LabWindow() {
        window.show();
        active = QTest::qWaitForWindowActive(&window);
    }
    // The names in the device list, sorted.
    QStringList Listed() const {
        QStringList names;
        for (int row = 0; row < window.List_Device->count(); ++row) {
            names << window.List_Device->item(row)->text();
        }
        names.sort();
        return names;
    }

    net::UdpEndpoint endpoint;
    FakeMessageBoxes boxes;
    ui::TfrmMain window{endpoint, boxes};
    bool active = false;
};

}  // namespace corvane::testing
