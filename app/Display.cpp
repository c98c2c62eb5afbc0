#include "app/Display.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::app {
namespace {

// The platforms that draw without a display server.
constexpr std::string_view DisplaylessPlatforms[] = {"offscreen", "minimal",      "vnc",       "eglfs",
                                                     "linuxfb",   "vkkhrdisplay", "minimalegl"};

bool NeedsNoDisplay(std::string_view platforms) {
    // The first platform of a list such as "wayland;xcb" is the one tried first; its options follow a colon.
    const std::string_view first = platforms.substr(0, platforms.find_first_of(";:"));
    for (const std::string_view platform : DisplaylessPlatforms) {
        if (first == platform) {
            return true;
        }
    }
    return false;
}

QtMessageHandler previousHandler = nullptr;
bool holding = false;
std::vector<std::string> heldBack;

void HoldBackOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const std::string told = heldBack.empty() ? message.toStdString() : heldBack.front();
        std::fprintf(stderr, "corvane: cannot open the display: %s\n", told.c_str());
        std::_Exit(1);
    }
    if (holding && type != QtDebugMsg) {
        heldBack.push_back(message.toStdString());
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

}  // namespace

std::string FromProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::optional<std::string> MissingDisplay(const Environment& environment, int argc, const char* const* argv) {
    if (!environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty() ||
        NeedsNoDisplay(environment("QT_QPA_PLATFORM"))) {
        return std::nullopt;
    }
    for (int index = 1; index < argc; ++index) {
        // Qt takes its own options with one dash or two.
        std::string_view argument = argv[index];
        if (argument.starts_with("--")) {
            argument.remove_prefix(1);
        }
        if (argument == "-platform" || argument == "-display") {
            return std::nullopt;
        }
    }
    return "no display: set DISPLAY or WAYLAND_DISPLAY";
}

DisplayConnectionGuard::DisplayConnectionGuard() {
    holding = true;
    previousHandler = qInstallMessageHandler(&HoldBackOrEnd);
}

// Connected: what was held back was no failure, and is told as Qt would have told it.
DisplayConnectionGuard::~DisplayConnectionGuard() {
    qInstallMessageHandler(previousHandler);
    holding = false;
    for (const std::string& line : std::exchange(heldBack, {})) {
        qWarning("%s", line.c_str());
    }
}

}  // namespace corvane::app
