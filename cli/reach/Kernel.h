#pragma once
// What the host's kernel says of its routing: read with ip (which needs no root for it), and parsed
// by plain functions. Also the private copy of the host's routing, where each fix is proven.
#include <QString>
#include <QStringList>

#include <vector>

#include "cli/reach/Reasoning.h"

namespace corvane::cli::reach {

// The host's routes, rules and rp_filter, with the lines that rebuild them in a copy.
struct HostRouting {
    RoutingFacts facts;
    QStringList rebuild;                            // ip -batch lines: interfaces, addresses, routes, rules
    std::vector<std::pair<QString, int>> rpFilter;  // "all" and each interface's
    QString failure;                                // why ip could not be read; empty when it was
};
HostRouting ReadHostRouting();

// ip -j's lists, read into the facts.
std::vector<Route> ParseRoutes(const QByteArray& json);
std::vector<Rule> ParseRules(const QByteArray& json);
// The lines of ip -batch that make the same routes, rules, interfaces and addresses again.
QStringList RouteLines(const QByteArray& json);
QStringList RuleLines(const QByteArray& json);
QStringList InterfaceLines(const QByteArray& addressesJson);

// One question to the kernel: the route to a destination (from a source, in by an interface).
struct Question {
    net::Ipv4 destination;
    net::Ipv4 source;        // 0.0.0.0: none, as a socket bound to every address sends
    QString inputInterface;  // set: the lookup of an answer that came in there
    QString Line() const;
};
// The answers to the questions, from the output of `ip -j -force -batch` where each question follows a
// lookup of 127.0.0.1 that marks where it begins.
std::vector<Lookup> ParseAnswers(const QString& output, std::size_t questions);
QString QuestionBatch(const std::vector<Question>& questions);
// Asks the host's kernel.
std::vector<Lookup> AskHost(const std::vector<Question>& questions);

// A copy of the host's routing in a network namespace of its own, which lives as long as one shell: the
// interfaces, addresses, routes, rules and rp_filter rebuilt, then the commands run as a user would run
// them, then the questions asked. Empty, with why set, when the copy could not be made.
std::vector<Lookup> AskCopy(const HostRouting& host, const QStringList& commands,
                            const std::vector<Question>& questions, QString& why);
// The shell script that does it.
QString CopyScript(const HostRouting& host, const QStringList& commands,
                   const std::vector<Question>& questions);

}  // namespace corvane::cli::reach
