// Corvane: finds the network-storage devices on the local network.
#include <QApplication>

#include "net/UdpEndpoint.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(corvane::ui::ApplicationTitle));
    // Ties the window to its menu entry and icon, also on Wayland, where this is the app id.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvane.Corvane"));

    // Declared before the window, which uses both until it is destroyed.
    corvane::net::UdpEndpoint endpoint;
    corvane::ui::DesktopMessageBoxes boxes;
    corvane::ui::TfrmMain window(endpoint, boxes);
    window.show();
    return QApplication::exec();
}
