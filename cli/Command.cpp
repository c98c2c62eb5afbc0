#include "cli/Command.h"

#include <cmath>

#include "cli/TargetRules.h"
#include "net/HostAddress.h"

namespace corvane::cli {

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {QStringLiteral("scan"),
         QStringLiteral(
             "scan [--wait SECONDS] [--json] [--color WHEN] [--interface NAME]... [--to ADDRESS]... "
             "[--no-remembered]"),
         QStringLiteral("Find the storage devices on the network."), DeclareScan, RunScan},
        {QStringLiteral("details"), QStringLiteral("details DEVICE [--wait SECONDS] [--json] [--color WHEN]"),
         QStringLiteral("Show a device's addresses and shared folders."), DeclareDetails, RunDetails},
        {QStringLiteral("open"), QStringLiteral("open DEVICE [--share [FOLDER]] [--print] [--color WHEN]"),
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

void DeclareWait(QCommandLineParser& parser, const QString& description) {
    parser.addOption({QStringLiteral("wait"), description, QStringLiteral("SECONDS")});
}

void DeclareTargets(QCommandLineParser& parser) {
    parser.addOption(
        {QStringLiteral("to"),
         QStringLiteral("Send the request to ADDRESS instead of broadcasting: a device's address or "
                        "host name, another subnet's broadcast address, or a range "
                        "(192.168.2.0/24, at most 4096 addresses); may be given again."),
         QStringLiteral("ADDRESS")});
}

std::vector<net::SearchTarget> TargetsOption(const QCommandLineParser& parser) {
    std::vector<std::string> typed;
    for (const QString& to : parser.values(QStringLiteral("to"))) {
        typed.push_back(to.toStdString());
    }
    if (!typed.empty() && parser.optionNames().contains(QStringLiteral("interface"))) {
        throw UsageError("--interface and --to cannot be combined: --to sends from wherever the route leads");
    }
    std::vector<net::SearchTarget> targets;
    try {
        targets = net::ReadTargets(typed);
    } catch (const net::TargetRefused& refused) {
        throw UsageError(RefusalText(refused.Problem()));
    }
    for (const net::SearchTarget& target : targets) {
        if (const std::optional<std::string> reason = NoDeviceThere(target)) {
            throw UsageError("--to " + Quoted(QString::fromStdString(target.typed)) + " " + *reason +
                             "; name a device's address on the network");
        }
    }
    return targets;
}

QString DeviceTyped(const QString& typed) {
    if (typed.isEmpty()) {
        throw UsageError("DEVICE is empty: name a device by its address or its name");
    }
    // As it reads: leading zeros do not make a number octal, as they would for inet_aton.
    if (const std::optional<net::Ipv4> address = net::ParseDottedQuad(typed.toStdString())) {
        return QString::fromStdString(net::DottedText(*address));
    }
    return typed;
}

std::string Quoted(const QString& typed) {
    return "\"" + Escaped(typed).toStdString() + "\"";
}

std::chrono::milliseconds SecondsOption(const QCommandLineParser& parser, const QString& option,
                                        std::chrono::milliseconds fallback, double least) {
    if (!parser.isSet(option)) {
        return fallback;
    }
    const QString text = parser.value(option);
    bool number = false;
    const double seconds = text.toDouble(&number);
    if (!number || !std::isfinite(seconds) || seconds < least || seconds > 3600) {
        throw UsageError("--" + option.toStdString() + " takes a number of seconds from " +
                         QString::number(least).toStdString() + " to 3600, not " + Quoted(text));
    }
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

std::chrono::milliseconds WaitTime(const QCommandLineParser& parser, std::chrono::milliseconds fallback) {
    // A wait under a tenth of a second would end before devices could answer.
    return SecondsOption(parser, QStringLiteral("wait"), fallback, 0.1);
}

void DeclareColour(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("color"),
                      QStringLiteral("Colour the output: auto (on a terminal, unless NO_COLOR is set or TERM "
                                     "is dumb; the default), always or never."),
                      QStringLiteral("WHEN")});
}

ColourChoice Colours(const QCommandLineParser& parser) {
    const QString when = parser.value(QStringLiteral("color"));
    if (!parser.isSet(QStringLiteral("color")) || when == QLatin1String("auto")) {
        return ColourChoice::Auto;
    }
    if (when == QLatin1String("always")) {
        return ColourChoice::Always;
    }
    if (when == QLatin1String("never")) {
        return ColourChoice::Never;
    }
    throw UsageError("--color takes auto, always or never, not " + Quoted(when));
}

}  // namespace corvane::cli
