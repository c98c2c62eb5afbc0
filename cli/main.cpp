// corvane-cli: finds, inspects and diagnoses the network-storage devices from a terminal.
#include <QCoreApplication>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "net/PortHolder.h"
#include "net/SocketError.h"
#include "protocol/ControlBytes.h"

namespace {

using namespace corvane::cli;

const QString Program = QStringLiteral("corvane-cli");
// The width of the help's lines, as Qt lays out the options.
constexpr int HelpWidth = 79;

QString OverallHelp() {
    QString text = QStringLiteral(
        "Usage: corvane-cli COMMAND [OPTIONS]\n"
        "Finds the network-storage devices on the local network, shows their details and explains why\n"
        "they are not found.\n\nCommands:\n");
    std::vector<QStringList> rows;
    for (const Command& command : Commands()) {
        rows.push_back({QStringLiteral("  ") + command.name, command.summary});
    }
    rows.push_back(
        {QStringLiteral("  help COMMAND"), QStringLiteral("Show what COMMAND does and its options.")});
    text += AlignedColumns(rows);
    return text + QStringLiteral(
                      "\nOptions:\n  -h, --help     Show this help.\n  -v, --version  Show the version.\n\n"
                      "Exit status: 0 found or done, 1 nothing answered, 2 wrong usage, 3 network error,\n"
                      "4 the output could not be written.\n");
}

int UsageFailure(const QString& problem, const QString& command = {}) {
    const QString hint = command.isEmpty() ? QStringLiteral("corvane-cli --help")
                                           : QStringLiteral("corvane-cli help ") + command;
    Write(stderr, QStringLiteral("corvane-cli: %1\nTry '%2'.\n").arg(problem, hint));
    return WrongUsage;
}

void DeclareCommon(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")});
    DeclareColour(parser);
}

QString CommandHelp(const Command& command) {
    QCommandLineParser parser;
    DeclareCommon(parser);
    command.declare(parser);
    // Qt's help starts with a usage line of its own; the command's synopsis says more. Qt wraps the
    // options' descriptions, not the command's: it is wrapped to the same width.
    QString text = parser.helpText();
    text.remove(0, text.indexOf(QLatin1Char('\n')) + 1);
    const QString description = parser.applicationDescription();
    if (text.startsWith(description)) {
        text.replace(0, description.size(), Wrapped(description, HelpWidth));
    }
    return QStringLiteral("Usage: corvane-cli ") + command.synopsis + QLatin1Char('\n') + text;
}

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

int RunCommand(const Command& command, QStringList arguments) {
    QCommandLineParser parser;
    DeclareCommon(parser);
    command.declare(parser);
    arguments.prepend(Program);
    if (!parser.parse(arguments)) {
        return UsageFailure(ParseProblem(parser, arguments), command.name);
    }
    if (parser.isSet(QStringLiteral("help"))) {
        Write(stdout, CommandHelp(command));
        return Done;
    }
    try {
        ChooseColours(Colours(parser));
        return command.run(parser);
    } catch (const UsageError& error) {
        return UsageFailure(QString::fromStdString(error.what()), command.name);
    } catch (const corvane::net::SocketError& error) {
        // The window's texts, where it has them; its error box puts the number and the description on two
        // lines. A port in use is told with its holder, which the window's words leave out.
        QString text =
            error.IsBindInUse()
                ? corvane::net::PortInUseMessage(corvane::protocol::ProtocolPort)
                : QString::fromStdString(error.what()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Write(stderr, QStringLiteral("corvane-cli: %1\n").arg(text));
        return NetworkError;
    }
}

// help's own help, as each command's reads.
QString HelpOfHelp() {
    return QStringLiteral("Usage: corvane-cli help [COMMAND]\n") +
           Wrapped(QStringLiteral("Shows what COMMAND does and its options; without COMMAND, the commands "
                                  "there are and the exit statuses."),
                   HelpWidth) +
           QLatin1Char('\n');
}

int Help(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        Write(stdout, OverallHelp());
        return Done;
    }
    if (arguments == QStringList{QStringLiteral("help")}) {
        Write(stdout, HelpOfHelp());
        return Done;
    }
    const Command* command = arguments.size() == 1 ? FindCommand(arguments.front()) : nullptr;
    if (command == nullptr) {
        return UsageFailure(
            QStringLiteral("no help for \"%1\"").arg(Escaped(arguments.join(QLatin1Char(' ')))));
    }
    Write(stdout, CommandHelp(*command));
    return Done;
}

// --color given before the command, as it may be: "--color=WHEN" or "--color WHEN", taken off the front
// of arguments. The command is given it first, so that one of its own, later, has the last word.
QStringList LeadingColour(QStringList& arguments) {
    QStringList colour;
    while (!arguments.isEmpty() &&
           (arguments.front() == QLatin1String("--color") || arguments.front().startsWith("--color="))) {
        colour.append(arguments.takeFirst());
        if (colour.back() == QLatin1String("--color")) {
            if (arguments.isEmpty()) {
                throw UsageError("--color needs a value");
            }
            colour.back() += QLatin1Char('=') + arguments.takeFirst();
        }
        const QString when = colour.back().section(QLatin1Char('='), 1);
        if (when != QLatin1String("auto") && when != QLatin1String("always") &&
            when != QLatin1String("never")) {
            throw UsageError("--color takes auto, always or never, not " + Quoted(when));
        }
    }
    return colour;
}

int Run(QStringList arguments) {
    arguments.removeFirst();
    QStringList colour;
    try {
        colour = LeadingColour(arguments);
    } catch (const UsageError& error) {
        return UsageFailure(QString::fromStdString(error.what()));
    }
    if (arguments.isEmpty()) {
        return UsageFailure(QStringLiteral("name a command"));
    }
    const QString first = arguments.takeFirst();
    if (first == QLatin1String("-h") || first == QLatin1String("--help")) {
        return Help({});
    }
    if (first == QLatin1String("-v") || first == QLatin1String("--version")) {
        Write(stdout,
              Program + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return Done;
    }
    if (first == QLatin1String("help")) {
        return Help(arguments);
    }
    if (first.startsWith(QLatin1Char('-'))) {
        return UsageFailure(
            QStringLiteral("unknown option \"%1\"").arg(Escaped(first.section(QLatin1Char('='), 0, 0))));
    }
    const Command* command = FindCommand(first);
    if (command == nullptr) {
        return UsageFailure(QStringLiteral("unknown command \"%1\"").arg(Escaped(first)));
    }
    return RunCommand(*command, colour + arguments);
}

// Qt's own warnings name their source.
void Warn(QtMsgType, const QMessageLogContext&, const QString& message) {
    Write(stderr, QStringLiteral("corvane-cli: %1\n").arg(message));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(Program);
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    qInstallMessageHandler(Warn);
    int status = NetworkError;
    try {
        status = Run(QCoreApplication::arguments());
    } catch (const std::exception& error) {
        Write(stderr, QStringLiteral("corvane-cli: %1\n").arg(QString::fromStdString(error.what())));
    }
    // What was not written cannot be trusted, whatever the command found.
    if (const int failure = StandardOutputFailure()) {
        Write(stderr,
              failure == ECANCELED
                  ? QStringLiteral("corvane-cli: stopped while the output was blocked (its reader took "
                                   "no more): the rest of the output is lost\n")
                  : QStringLiteral("corvane-cli: cannot write the output: %1\n")
                        .arg(QString::fromLocal8Bit(std::strerror(failure))));
        return OutputNotWritten;
    }
    return status;
}
