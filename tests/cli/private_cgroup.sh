#!/bin/bash
# private_cgroup.sh -- COMMAND...: runs COMMAND in a cgroup v2 of its own, seen through a private mount
# namespace where cgroup2 is mounted at /sys/fs/cgroup (the machine's own mounts stay as they are), and
# removes that cgroup (and any made inside it) afterwards. COMMAND finds its name, relative to the hierarchy's root, in
# PRIVATE_CGROUP. Exits with COMMAND's status; 77 when the kernel has no cgroup2.
set -euo pipefail
shift
if [[ ${PRIVATE_CGROUP:-} == "" ]]; then
    grep -qw cgroup2 /proc/filesystems || { echo "skipped: the kernel has no cgroup2" >&2; exit 77; }
    exec env PRIVATE_CGROUP="corvane-test-$$-$RANDOM" unshare --mount --propagation private "$0" -- "$@"
fi
[[ $(stat -f -c %T /sys/fs/cgroup) == cgroup2fs ]] || mount -t cgroup2 cgroup2 /sys/fs/cgroup
home=$(sed -n 's/^0:://p' /proc/self/cgroup)
group=/sys/fs/cgroup/$PRIVATE_CGROUP
mkdir "$group"
finish() {
    echo $$ >"/sys/fs/cgroup${home%/}/cgroup.procs"
    # COMMAND's children end with it; their last exit empties the cgroup, which cgroup.events tells.
    for _ in $(seq 1000); do
        grep -q '^populated 0' "$group/cgroup.events" && break
        sleep 0.01
    done
    find "$group" -depth -type d -exec rmdir {} +  # with the cgroups a case made inside
}
trap finish EXIT
echo $$ >"$group/cgroup.procs"
status=0
"$@" || status=$?
exit $status
