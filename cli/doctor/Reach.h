#pragma once
// doctor's part beyond the firewall: what it gives the reach check, and how the report tells the
// result.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "cli/doctor/Cause.h"
#include "cli/doctor/Report.h"
#include "cli/doctor/Searches.h"
#include "cli/memory/KnownDevices.h"
#include "cli/reach/Check.h"
#include "net/LocalAddresses.h"

namespace corvane::cli::doctor {

// The interfaces the search went out of.
std::vector<reach::Interface> ReachInterfaces(const Searches& searches);

// The devices heard, each on the interface it answered on, and the remembered devices of the searched
// networks that were silent.
std::pair<std::vector<reach::Device>, std::vector<reach::Device>> ReachDevices(
    const Searches& searches, const std::vector<net::Ipv4Interface>& interfaces,
    const std::vector<reach::Interface>& searched, const memory::KnownDevices& known);

// Whether a device answers a GET of its details now, sent as details sends it (out of the link the
// device was heard on, when heard); none when the port cannot be had.
std::optional<bool> AnswersGet(const std::vector<model::TDeviceInfo>& heard, net::Ipv4 address);

// A line for each searched interface: what keeps a device heard or remembered there from being
// reached, with the proven fix; ok where nothing does.
void ReportReach(Report& report, const std::vector<reach::Interface>& searched,
                 const reach::ReachCheck& check, const Searches& searches);

// What the choice of cause takes from the check, and the closing line for the causes it found.
void AddReachFindings(Findings& findings, const reach::ReachCheck& check);
QString ReachSentence(Cause cause, const reach::ReachCheck& check);
// Whether a reach line tells of the device at address that the routing table sends to it out of another
// interface than the one it answered on.
bool ReachTells(const reach::ReachCheck& check, const std::string& address);
// Whether some device cannot be reached, for the exit status.
bool ReachFails(const reach::ReachCheck& check);

}  // namespace corvane::cli::doctor
