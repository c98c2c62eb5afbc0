#pragma once

#include <QCommandLineParser>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

#include "cli/Terminal.h"
#include "net/SearchTargets.h"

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

// Wrong usage found after parsing (a bad --wait, a missing DEVICE); main reports it and exits with 2.
// Every command checks its usage before it opens a socket.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the user typed, quoted and escaped as device texts are, for a usage error.
std::string Quoted(const QString& typed);

// The --wait option that scan, details and doctor share.
void DeclareWait(QCommandLineParser& parser, const QString& description);
// The value of a seconds option, or fallback when it is not given; a number from least to 3600.
std::chrono::milliseconds SecondsOption(const QCommandLineParser& parser, const QString& option,
                                        std::chrono::milliseconds fallback, double least);
// Its value, or fallback when it is not given; a number of seconds from 0.1 to an hour.
std::chrono::milliseconds WaitTime(const QCommandLineParser& parser, std::chrono::milliseconds fallback);

// The --to option of scan, watch and doctor: what the search goes to instead of the broadcast.
void DeclareTargets(QCommandLineParser& parser);
// Its targets read, host names looked up: one that cannot be searched, more than 4096 addresses in all,
// or --to beside --interface, is a UsageError, found before any socket opens.
std::vector<net::SearchTarget> TargetsOption(const QCommandLineParser& parser);

// The --color option, which every command takes, and its value.
void DeclareColour(QCommandLineParser& parser);
ColourChoice Colours(const QCommandLineParser& parser);

// The single DEVICE argument of details, forget and wake, read by DeviceTyped.
QString DeviceArgument(const QCommandLineParser& parser);
// DEVICE as typed: empty is a UsageError; a dotted quad is taken in its plain form, as it reads
// ("010.066.001.020" is 10.66.1.20).
QString DeviceTyped(const QString& typed);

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

}  // namespace corvane::cli
