#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "cli/commands/Options.h"

namespace corvane::cli {

// One verb of corvane-cli: its options, and what it does with them. run returns the exit status.
struct Command {
    QString name;
    QString synopsis;  // "scan [--wait SECONDS] ..."
    QString summary;   // one line for the list of commands
    std::function<void(QCommandLineParser&)> declare;
    std::function<int(const QCommandLineParser&)> run;
};

const std::vector<Command>& Commands();
const Command* FindCommand(const QString& name);

// Each command's declaration and body, in its own file.
void DeclareScan(QCommandLineParser& parser);
int RunScan(const QCommandLineParser& parser);
void DeclareDetails(QCommandLineParser& parser);
int RunDetails(const QCommandLineParser& parser);
void DeclareOpen(QCommandLineParser& parser);
int RunOpen(const QCommandLineParser& parser);
void DeclareDoctor(QCommandLineParser& parser);
int RunDoctor(const QCommandLineParser& parser);
void DeclareWatch(QCommandLineParser& parser);
int RunWatch(const QCommandLineParser& parser);
void DeclareKnown(QCommandLineParser& parser);
int RunKnown(const QCommandLineParser& parser);
void DeclareForget(QCommandLineParser& parser);
int RunForget(const QCommandLineParser& parser);
void DeclareWake(QCommandLineParser& parser);
int RunWake(const QCommandLineParser& parser);

// help: the overall help without arguments, a command's with its name; wrong usage for anything else.
int RunHelp(const QStringList& arguments);
// A command's help: its synopsis, its description and its options.
QString CommandHelp(const Command& command);
// Tells of wrong usage on standard error, with where to find help (the command's when one is named), and
// returns the exit status of wrong usage.
int UsageFailure(const QString& problem, const QString& command = {});

}  // namespace corvane::cli
