// corvane-cli help: the list of commands, and each command's synopsis and options.
#include <cstdio>

#include "cli/ExitStatus.h"
#include "cli/commands/Command.h"
#include "cli/output/Terminal.h"

namespace corvane::cli {
namespace {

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

// help's own help, as each command's reads.
QString HelpOfHelp() {
    return QStringLiteral("Usage: corvane-cli help [COMMAND]\n") +
           Wrapped(QStringLiteral("Shows what COMMAND does and its options; without COMMAND, the commands "
                                  "there are and the exit statuses."),
                   HelpWidth) +
           QLatin1Char('\n');
}

}  // namespace

int UsageFailure(const QString& problem, const QString& command) {
    const QString hint = command.isEmpty() ? QStringLiteral("corvane-cli --help")
                                           : QStringLiteral("corvane-cli help ") + command;
    Write(stderr, QStringLiteral("corvane-cli: %1\nTry '%2'.\n").arg(problem, hint));
    return WrongUsage;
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

int RunHelp(const QStringList& arguments) {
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

}  // namespace corvane::cli
