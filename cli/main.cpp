// corvane-cli: finds, inspects and diagnoses the network-storage devices from a terminal.
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cli/ExitStatus.h"
#include "cli/commands/Command.h"
#include "cli/output/Terminal.h"
#include "net/PortHolder.h"
#include "net/SocketError.h"
#include "protocol/ControlBytes.h"

namespace {

using namespace corvane::cli;

const QString Program = QStringLiteral("corvane-cli");

// Parses a command's options and runs it; its usage errors and network faults become their exit status.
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
        return RunHelp({});
    }
    if (first == QLatin1String("-v") || first == QLatin1String("--version")) {
        Write(stdout,
              Program + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return Done;
    }
    if (first == QLatin1String("help")) {
        return RunHelp(arguments);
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
    // Goes to stderr whatever the message type, so Qt's messages cannot end up inside a table or
    // JSON on stdout.
    Write(stderr, QStringLiteral("corvane-cli: %1\n").arg(message));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(Program);
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    qInstallMessageHandler(Warn);
    // A reader that went away (scan | head -1) fails the write with EPIPE instead of ending the run, so
    // what was heard is still remembered and the lost output is told. A handler, not SIG_IGN, which the
    // programs started from here (openers, firewall tools) would inherit.
    struct sigaction onBrokenPipe {};
    onBrokenPipe.sa_handler = [](int) {};
    sigemptyset(&onBrokenPipe.sa_mask);
    sigaction(SIGPIPE, &onBrokenPipe, nullptr);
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
