#pragma once
// Rules on the cgroup of the socket that sends or receives (`socket cgroupv2`, iptables' `-m cgroup`).
// The copy's sockets are doctor's, in doctor's own cgroup, which sudo and pkexec leave as the caller's;
// so the copy judges them as the host judges the user's programs.
#include <QString>

namespace corvane::cli::firewall {

// The first match on a cgroup in rules (as their tools list them), as written there; empty when none.
QString CgroupMatch(const QString& rules);

// A cgroup v2 match that nft could not name by its path, but only by its number
// ("socket cgroupv2 level 1 44"): the cgroup is gone, or nft sees no cgroup2 at /sys/fs/cgroup. Such a
// rule cannot be loaded into the copy. Empty when every one is named.
QString UnnamedCgroup(const QString& rules);

}  // namespace corvane::cli::firewall
