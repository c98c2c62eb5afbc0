#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "FakeMessageBoxes.h"
#include "net/UdpEndpoint.h"
#include "ui/MainWindow.h"
#include "ui/SearchTargetsDialog.h"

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
    // "Search another network…": Ctrl+L, the targets typed, Return; false when the dialog did not open
    // or did not close.
    bool SearchAnotherNetwork(const QString& typed) {
        bool closed = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<ui::TfrmSearchTargets*>(QApplication::activeModalWidget())) {
                QTest::keyClicks(dialog->Edt_Targets, typed);
                QTest::keyClick(dialog->Edt_Targets, Qt::Key_Return);
                closed = !dialog->isVisible();
                if (!closed) {
                    dialog->reject();
                }
            }
        });
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
        return closed;
    }

    net::UdpEndpoint endpoint;
    FakeMessageBoxes boxes;
    ui::TfrmMain window{endpoint, boxes};
    bool active = false;
};

}  // namespace corvane::testing
