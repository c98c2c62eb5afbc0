#pragma once

#include <QCommandLineParser>

#include <string>
#include <vector>

#include "cli/DeviceMemory.h"
#include "net/SearchTargets.h"

namespace corvane::cli {

// The --no-remembered option of scan and watch.
void DeclareNoRemembered(QCommandLineParser& parser);

// Where one search of scan or watch goes: the targets of --to in place of the broadcast, or for a plain
// search (no --to, no --interface, no --no-remembered) the broadcast and, beside it, the remembered
// devices beyond a router at their last address. The one place where the remembered devices join a search.
struct SearchGoal {
    std::vector<net::SearchTarget> targets;
    bool broadcast = true;
};
SearchGoal SearchGoalOf(const std::vector<net::SearchTarget>& typed, const QCommandLineParser& parser,
                        const DeviceMemory& memory);
// The same for a command without --interface and --no-remembered (details, open): the targets of --to,
// else the broadcast and the remembered devices beyond a router.
SearchGoal SearchGoalOf(const std::vector<net::SearchTarget>& typed, const DeviceMemory& memory);

// What reached a device at address, for the memory: nothing on a local subnet or for a search with no
// targets, else the target that holds that address as it was typed, else the first.
std::string TargetFor(const std::string& address, const std::vector<net::SearchTarget>& targets,
                      const std::vector<net::Ipv4Interface>& up);

}  // namespace corvane::cli
