#include "cli/commands/Options.h"

#include <QRegularExpression>

#include <cmath>

#include "cli/TargetRules.h"
#include "net/HostAddress.h"

namespace corvane::cli {

void DeclareCommon(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")});
    DeclareColour(parser);
}

namespace {

// The argument that named option, as typed: its dashes kept, a value after "=" left out.
QString TypedOption(const QString& option, const QStringList& arguments) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--")) {
            break;
        }
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        if (name.startsWith(QLatin1Char('-')) &&
            name.mid(name.startsWith(QLatin1String("--")) ? 2 : 1) == option) {
            return name;
        }
    }
    return QStringLiteral("--") + option;
}

}  // namespace

// What Qt's parser could not take, in corvane-cli's words: the option as typed, in double quotes for an
// unknown one. Qt's own texts quote it in single quotes, without its dashes where it is unknown.
QString ParseProblem(const QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.unknownOptionNames().isEmpty()) {
        return QStringLiteral("unknown option \"%1\"")
            .arg(Escaped(TypedOption(parser.unknownOptionNames().front(), arguments)));
    }
    const QString error = parser.errorText();
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const QRegularExpressionMatch match = missing.match(error); match.hasMatch()) {
        return QStringLiteral("%1 needs a value").arg(Escaped(match.captured(1)));
    }
    if (const QRegularExpressionMatch match = unexpected.match(error); match.hasMatch()) {
        return QStringLiteral("%1 takes no value").arg(Escaped(match.captured(1)));
    }
    return Escaped(error);
}

void DeclareWait(QCommandLineParser& parser, const QString& description) {
    parser.addOption({QStringLiteral("wait"), description, QStringLiteral("SECONDS")});
}

void DeclareTargets(QCommandLineParser& parser, const QString& use) {
    parser.addOption({QStringLiteral("to"),
                      use + QStringLiteral(": a device's address or host name, another subnet's broadcast "
                                           "address, or a range (192.168.2.0/24, at most 4096 addresses); "
                                           "may be given again."),
                      QStringLiteral("ADDRESS")});
}

void DeclareTargets(QCommandLineParser& parser) {
    DeclareTargets(parser, QStringLiteral("Send the request to ADDRESS instead of broadcasting"));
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

QString DeviceArgument(const QCommandLineParser& parser) {
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1) {
        throw UsageError(arguments.isEmpty() ? "name a DEVICE: its address or its name"
                                             : "one DEVICE only, not " + std::to_string(arguments.size()));
    }
    return DeviceTyped(arguments.front());
}

}  // namespace corvane::cli
