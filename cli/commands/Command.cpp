#include "cli/commands/Command.h"

namespace corvane::cli {

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {QStringLiteral("scan"),
         QStringLiteral(
             "scan [--wait SECONDS] [--json] [--color WHEN] [--interface NAME]... [--to ADDRESS]... "
             "[--no-remembered]"),
         QStringLiteral("Find the storage devices on the network."), DeclareScan, RunScan},
        {QStringLiteral("details"),
         QStringLiteral("details DEVICE [--wait SECONDS] [--json] [--color WHEN] [--to ADDRESS]..."),
         QStringLiteral("Show a device's addresses and shared folders."), DeclareDetails, RunDetails},
        {QStringLiteral("open"),
         QStringLiteral("open DEVICE [--share [FOLDER]] [--print] [--color WHEN] [--to ADDRESS]..."),
         QStringLiteral("Open a device's management page, or its shared folders."), DeclareOpen, RunOpen},
        {QStringLiteral("doctor"), QStringLiteral("doctor [--wait SECONDS] [--color WHEN] [--to ADDRESS]..."),
         QStringLiteral("Explain why devices are not found."), DeclareDoctor, RunDoctor},
        {QStringLiteral("watch"),
         QStringLiteral("watch [--interval SECONDS] [--json] [--color WHEN] [--interface NAME]... "
                        "[--to ADDRESS]... [--no-remembered] [--notify]"),
         QStringLiteral("Tell each device that appears, changes or leaves, as it happens."), DeclareWatch,
         RunWatch},
        {QStringLiteral("wake"), QStringLiteral("wake DEVICE [--wait SECONDS] [--no-wait] [--color WHEN]"),
         QStringLiteral("Wake a sleeping device (Wake-on-LAN) and wait until it answers."), DeclareWake,
         RunWake},
        {QStringLiteral("known"), QStringLiteral("known [--json] [--color WHEN]"),
         QStringLiteral("List the devices corvane-cli remembers."), DeclareKnown, RunKnown},
        {QStringLiteral("forget"), QStringLiteral("forget DEVICE | --all [--color WHEN]"),
         QStringLiteral("Forget a remembered device, or all of them."), DeclareForget, RunForget},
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

}  // namespace corvane::cli
