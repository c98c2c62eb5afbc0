#include "cli/doctor/Answers.h"

#include "cli/Claims.h"
#include "cli/Interfaces.h"
#include "cli/doctor/Reach.h"

namespace corvane::cli::doctor {

void ReportAnswers(Report& report, const Searches& searches,
                   const std::vector<net::Ipv4Interface>& interfaces, const reach::ReachCheck& reach) {
    for (const QString& finding : ClaimFindings(searches.claims)) {
        report.Line(QStringLiteral("who answered"), Verdict::Warn, finding);
    }
    for (const model::TDeviceInfo& device : searches.heard) {
        const QString mismatch = RoutingMismatch(device, interfaces);
        // Where its reach line tells the other way, with its fix, that line alone does.
        if (!mismatch.isEmpty() && !ReachTells(reach, device.Address)) {
            report.Line(QStringLiteral("routing"), Verdict::Warn,
                        mismatch + QStringLiteral("; details asks it on the link it answered on, but its "
                                                  "management page and shares follow the routing table"));
        }
    }
}

}  // namespace corvane::cli::doctor
