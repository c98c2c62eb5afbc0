#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

namespace corvane::app {

// `corvane --help` and `corvane --version` print and end before any window exists; the window itself
// takes no argument and ignores every other one.
inline std::optional<int> AnswerCommandLine(int argc, char* argv[]) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            std::fputs(
                "Usage: corvane\n"
                "Finds the network-storage devices on the local network, shows their details and opens "
                "their\n"
                "management pages. The window takes no arguments; from a terminal, use corvane-cli.\n\n"
                "  -h, --help     Show this help.\n"
                "  -v, --version  Show the version.\n",
                stdout);
            return 0;
        }
        if (argument == "--version" || argument == "-v") {
            std::fputs("corvane " CORVANE_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::app
