#pragma once

#include <vector>

#include "cli/doctor/Report.h"
#include "cli/doctor/Searches.h"
#include "net/LocalAddresses.h"

namespace corvane::cli::doctor {

// What the answers tell beyond the device list: a device whose claimed address is not its sender's, an
// address claimed by two senders, two devices answering from one address, and a device that answered on
// a link other than the one the routing table sends its address out of. Nothing when all agree.
void ReportAnswers(Report& report, const Searches& searches,
                   const std::vector<net::Ipv4Interface>& interfaces);

}  // namespace corvane::cli::doctor
