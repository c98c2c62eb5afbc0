#pragma once

#include <QString>

#include <cstddef>
#include <vector>

#include "cli/doctor/Cause.h"
#include "cli/doctor/Searches.h"
#include "cli/firewall/Check.h"
#include "cli/output/Terminal.h"
#include "cli/reach/Check.h"
#include "net/LocalAddresses.h"
#include "net/PortHolder.h"

namespace corvane::cli::doctor {

enum class Verdict { Ok, Warn, Fail, Unknown, Skipped };

// doctor's report on standard output: a line for each check, its verdict in a column of its own.
class Report {
  public:
    // The labels stand in a column wide enough for the longest, with a space at least after it.
    explicit Report(int labelWidth) : labelWidth_(labelWidth) {}

    // One line: the label, the verdict and the text; each line of fix follows under the text.
    void Line(const QString& label, Verdict verdict, const QString& text, const QString& fix = {});
    // A line more under the text of the line before.
    void More(const QString& text);

  private:
    static constexpr int VerdictWidth = 6;

    int labelWidth_;
    Painter painter_{stdout};
};

// Each part of the report, as doctor writes them in turn.
void ReportInterfaces(Report& report, const std::vector<net::Ipv4Interface>& interfaces);
void ReportPort(Report& report, const net::PortReport& port);
void ReportReceiveBuffer(Report& report);
// The kernel's verdict on each interface, from the private copy; what the search heard stands beside it.
void ReportFirewall(Report& report, const firewall::FirewallCheck& check);
// Each interface with the devices heard on it; what arrived in all is on the line of the only one, or
// on a line of its own after several.
void ReportSearches(Report& report, const Searches& searches);
// The search to the targets, on a line of its own after the interfaces' searches.
void ReportTargetSearch(Report& report, const TargetSearch& search);
void ReportTargets(Report& report, const std::vector<TargetReply>& replies, std::size_t elsewhere);
// The targets that a report of ReportTargets tells FAIL.
std::vector<TargetReply> SilentTargets(const std::vector<TargetReply>& replies, std::size_t elsewhere);

// Whether the copy drops the answers to SCAN (scan), or to GET.
bool Drops(const firewall::FirewallCheck& check, bool scan);

// What the choice of cause takes from the report's parts.
Findings FindingsOf(const std::vector<net::Ipv4Interface>& interfaces, const net::PortReport& port,
                    const Searches& searches, const firewall::FirewallCheck& firewall);
// The report's last line: the cause in a sentence, with what the searches, the port and the reach
// check tell of it.
QString CauseSentence(Cause cause, const Searches& searches, const net::PortReport& port,
                      const reach::ReachCheck& reach);

}  // namespace corvane::cli::doctor
