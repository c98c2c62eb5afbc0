// Corvane: finds the network-storage devices on the local network.
#include <QApplication>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "app/CommandLine.h"
#include "app/Display.h"
#include "app/SingleInstance.h"
#include "net/UdpEndpoint.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

int main(int argc, char* argv[]) {
    if (const auto status = corvane::app::AnswerCommandLine(argc, argv)) {
        return *status;
    }
    if (const auto missing =
            corvane::app::MissingDisplay(&corvane::app::FromProcessEnvironment, argc, argv)) {
        std::fprintf(stderr, "corvane: %s\n", missing->c_str());
        return 1;
    }
    // Before anything is shown: a second start only brings the running window to the front.
    corvane::app::SingleInstance instance(corvane::app::SingleInstance::DefaultFolder());
    try {
        switch (instance.Claim()) {
            case corvane::app::SingleInstance::Outcome::First:
                break;
            case corvane::app::SingleInstance::Outcome::HandedOver:
                return 0;
            case corvane::app::SingleInstance::Outcome::NoAnswer:
                std::fputs("corvane: Corvane is already running but does not answer.\n", stderr);
                return 1;
        }
    } catch (const std::exception& failure) {
        // Without its runtime folder Corvane still works; it just cannot tell a second start.
        std::fprintf(stderr, "corvane: %s\n", failure.what());
    }

    // Loading the font configuration is the largest single cost of start-up, and needs nothing of Qt: it
    // runs on another core while the application connects to the display, and the window finds it loaded.
    std::thread fontConfiguration;
    try {
        fontConfiguration = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt loads it when the window first needs a font.
    }
    auto connecting = std::make_unique<corvane::app::DisplayConnectionGuard>();
    QApplication application(argc, argv);
    connecting.reset();
    if (fontConfiguration.joinable()) {
        fontConfiguration.join();
    }
    QApplication::setApplicationName(QString::fromUtf8(corvane::ui::ApplicationTitle));
    // Ties the window to its menu entry and icon, also on Wayland, where this is the app id.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvane.corvane"));

    // Declared before the window, which uses both until it is destroyed.
    corvane::net::UdpEndpoint endpoint;
    corvane::ui::DesktopMessageBoxes boxes;
    corvane::ui::TfrmMain window(endpoint, boxes);
    QObject::connect(&instance, &corvane::app::SingleInstance::RaiseRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    instance.Listen();
    window.show();
    return QApplication::exec();
}
