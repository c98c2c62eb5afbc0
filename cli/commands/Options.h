#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/output/Terminal.h"
#include "net/SearchTargets.h"

namespace corvane::cli {

// Wrong usage found after parsing (a bad --wait, a missing DEVICE); main reports it and exits with 2.
// Every command checks its usage before it opens a socket.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the user typed, quoted and escaped as device texts are, for a usage error.
std::string Quoted(const QString& typed);

// The options every command takes (--help, --color), and the way single-dash words are read.
void DeclareCommon(QCommandLineParser& parser);

// What Qt's parser could not take, in corvane-cli's words: the option as typed, in double quotes for an
// unknown one. arguments are those parsed, the program's name first.
QString ParseProblem(const QCommandLineParser& parser, const QStringList& arguments);

// The --wait option that scan, details and doctor share.
void DeclareWait(QCommandLineParser& parser, const QString& description);
// The value of a seconds option, or fallback when it is not given; a number from least to 3600.
std::chrono::milliseconds SecondsOption(const QCommandLineParser& parser, const QString& option,
                                        std::chrono::milliseconds fallback, double least);
// Its value, or fallback when it is not given; a number of seconds from 0.1 to an hour.
std::chrono::milliseconds WaitTime(const QCommandLineParser& parser, std::chrono::milliseconds fallback);

// The --to option of scan and watch: what the search goes to instead of the broadcast.
void DeclareTargets(QCommandLineParser& parser);
// The same option where use says what the targets are for, before what they may be.
void DeclareTargets(QCommandLineParser& parser, const QString& use);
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

}  // namespace corvane::cli
