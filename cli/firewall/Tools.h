#pragma once
// The firewall tools run as doctor's children: in the C locale, so that their words are the ones read,
// and optionally inside a network namespace of the private copy. A child dies with doctor.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corvane::cli::firewall {

struct ToolRun {
    bool ok = false;  // ran and exited with 0
    QString output;
    QString errors;  // what it said on standard error, else why it did not run
};

// The full path of a tool from the system's folders, or empty when it is not installed.
QString FindTool(const QString& name);

// A tool's standard error as one message: its lines joined, without the line ip adds to each failure
// of a batch ("Command failed -:7"), which names a line of doctor's own input.
QString ToolMessage(const QString& errors);

// Runs program with arguments and input on its standard input; namespaceFd, when not -1, is an open
// network namespace the program runs in.
ToolRun RunTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                int namespaceFd = -1);

}  // namespace corvane::cli::firewall
