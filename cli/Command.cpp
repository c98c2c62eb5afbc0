/*
 * Keeps the verbs in one table, each entry joining its help text to the functions that declare and
 * run it. FindCommand searches that table by exact name. DeclareWait and WaitTime work as a pair
 * on one parser: the option has to be declared before its value is read.
 */
#include "cli/Command.h"

#include <cmath>

namespace corvane::cli {

const std::vector<Command>& Commands() {
    // Built once, on the first call, and never changed, so the pointers that FindCommand returns
    // into it stay valid until the program ends.
    static const std::vector<Command> commands = {
        {QStringLiteral("scan"),
         QStringLiteral("scan [--wait SECONDS] [--json] [--interface NAME]... [--to ADDRESS]..."),
         QStringLiteral("Find the storage devices on the network."), DeclareScan, RunScan},
        {QStringLiteral("details"), QStringLiteral("details DEVICE [--wait SECONDS] [--json]"),
         QStringLiteral("Show a device's addresses and shared folders."), DeclareDetails, RunDetails},
        {QStringLiteral("open"), QStringLiteral("open DEVICE"),
         QStringLiteral("Open a device's management page in the web browser."), DeclareOpen, RunOpen},
        {QStringLiteral("doctor"), QStringLiteral("doctor [--wait SECONDS]"),
         QStringLiteral("Explain why devices are not found."), DeclareDoctor, RunDoctor},
    };
    return commands;
}

const Command* FindCommand(const QString& name) {
    for (const Command& command : Commands()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

void DeclareWait(QCommandLineParser& parser, const QString& description) {
    parser.addOption({QStringLiteral("wait"), description, QStringLiteral("SECONDS")});
}

std::chrono::milliseconds WaitTime(const QCommandLineParser& parser, std::chrono::milliseconds fallback) {
    if (!parser.isSet(QStringLiteral("wait"))) {
        return fallback;
    }
    const QString text = parser.value(QStringLiteral("wait"));
    bool number = false;
    const double seconds = text.toDouble(&number);
    if (!number || !std::isfinite(seconds) || seconds <= 0 || seconds > 3600) {
        throw UsageError("--wait takes a number of seconds above 0 and at most 3600, not \"" +
                         text.toStdString() + "\"");
    }
    // Fractions of a second are kept to the nearest millisecond: 2.5 gives 2500.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

}  // namespace corvane::cli
