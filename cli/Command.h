#pragma once

#include <QCommandLineParser>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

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
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The --wait option that scan, details and doctor share.
void DeclareWait(QCommandLineParser& parser, const QString& description);
// Its value, or fallback when it is not given; a number of seconds above 0 and at most an hour.
std::chrono::milliseconds WaitTime(const QCommandLineParser& parser, std::chrono::milliseconds fallback);

// The single DEVICE argument of details and open.
QString DeviceArgument(const QCommandLineParser& parser);

// Each command's declaration and body, in its own file.
void DeclareScan(QCommandLineParser& parser);
int RunScan(const QCommandLineParser& parser);
void DeclareDetails(QCommandLineParser& parser);
int RunDetails(const QCommandLineParser& parser);
void DeclareOpen(QCommandLineParser& parser);
int RunOpen(const QCommandLineParser& parser);
void DeclareDoctor(QCommandLineParser& parser);
int RunDoctor(const QCommandLineParser& parser);

}  // namespace corvane::cli
