#pragma once

#include <vector>

#include "cli/doctor/Report.h"
#include "cli/doctor/Searches.h"
#include "cli/reach/Check.h"
#include "net/LocalAddresses.h"

namespace corvane::cli::doctor {

// What the answers tell beyond the device list: a device whose claimed address is not its sender's, an
// address claimed by two senders, two devices answering from one address, and a device that answered on
// a link other than the one the routing table sends its address out of, where no line of reach tells it.
// Nothing when all agree.
void ReportAnswers(Report& report, const Searches& searches,
                   const std::vector<net::Ipv4Interface>& interfaces, const reach::ReachCheck& reach);

}  // namespace corvane::cli::doctor
