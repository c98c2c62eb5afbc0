#pragma once

#include <QApplication>
#include <QEvent>

#include <memory>
#include <string>
#include <vector>

#include "FakeMessageBoxes.h"
#include "UserInput.h"
#include "protocol/ControlBytes.h"
#include "protocol/Request.h"
#include "support/ExampleMessages.h"
#include "support/FakeEndpoint.h"
#include "ui/MainWindow.h"

namespace corvane::testing {

// Token number n of a test run: 17 digits, each one different from the others.
inline std::string TestToken(int n) {
    const std::string digits = std::to_string(n);
    return "2024010112" + std::string(7 - digits.size(), '0') + digits;
}

// The main window over a fake endpoint and answered boxes, with fixed local addresses and tokens
// TestToken(1), TestToken(2), ...; its search's timing on clock, when given, else the system's.
struct WindowHarness {
    explicit WindowHarness(std::vector<std::string> localAddresses = {"10.66.1.1"},
                           net::Clock* clock = nullptr)
        : addresses(std::move(localAddresses)) {
        window = std::make_unique<ui::TfrmMain>(
            endpoint, boxes, [this] { return addresses; }, [this] { return TestToken(++tokensMade); },
            clock != nullptr ? *clock : net::SystemClock());
        window->SetRefreshStepDelay(std::chrono::milliseconds(0));
        window->SetPortInUseTeller([](std::uint16_t port) { return PortInUseText(port); });
    }

    // Who holds the port, as the window's bind error tells it here: no socket of the machine is looked at.
    static QString PortInUseText(std::uint16_t port) {
        return QStringLiteral(
                   "UDP port %1 is in use by python3 (pid 4242): end it, or run corvane-cli doctor")
            .arg(port);
    }

    // The activation event that Qt sends when the window takes the focus, whatever the cause.
    void Activate() {
        QEvent activation(QEvent::WindowActivate);
        QApplication::sendEvent(window.get(), &activation);
    }

    // Runs what the window queued for later, such as its activation after one of its own dialogs.
    static void RunQueued() { QCoreApplication::processEvents(); }

    int ScanRequestsSent() const {
        int count = 0;
        for (const FakeEndpoint::Sent& sent : endpoint.sent) {
            count += sent.bytes.find(protocol::CommandScan) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // A reply from a device named name at address to the current scan.
    void ReceiveScanReply(const std::string& name, const std::string& address) {
        endpoint.Receive(
            Reply(window->ScanToken, Elements({Record("DEVICE", name), Record("IP", address), EndElement})));
    }

    // A user's left click in the device list: on the item at row, or with row -1 on the empty area
    // below the items. The window is shown first, as a user clicks only in a window on screen.
    void ClickDevice(int row) {
        window->show();
        ClickInList(window->List_Device, row);
    }

    // A device's answer to the current detail query.
    void ReceiveDetailReply(const std::string& recordPart) {
        endpoint.Receive(Reply(window->DetailToken, recordPart));
    }

    std::vector<std::string> addresses;
    int tokensMade = 0;
    FakeEndpoint endpoint;
    FakeMessageBoxes boxes;
    std::unique_ptr<ui::TfrmMain> window;
};

}  // namespace corvane::testing
