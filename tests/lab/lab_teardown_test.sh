#!/usr/bin/env bash
# The lab leaves nothing behind: after a failing command, and after being interrupted while devsim runs.
#   lab_teardown_test.sh LAB_SH DEVSIM FIXTURE
set -uo pipefail
lab=$1 devsim=$2 fixture=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
leftovers() { ip netns list 2>/dev/null | awk '{print $1}' | grep -E "^cvlab-[cd]-$1-" || true; }

# A failing command: its status comes back, and the namespaces are gone.
"$lab" run --ifaces 1 -- sh -c 'exit 3' &
pid=$!
wait "$pid"
status=$?
((status == 77)) && exit 77
((status == 3)) || fail "the command's status 3 came back as $status"
[[ -z $(leftovers "$pid") ]] || fail "namespaces left after a failing command: $(leftovers "$pid")"

# Interrupted while devsim runs and the command waits: devsim and the namespaces go.
started=$(mktemp -u)
"$lab" run --ifaces 1 --devsim-bin "$devsim" --devsim "$fixture" -- sh -c "touch $started; exec sleep 60" &
pid=$!
for _ in $(seq 100); do
    [[ -e $started ]] && break
    sleep 0.1
done
[[ -e $started ]] || fail "the command in the lab never started"
devices_ns=$(leftovers "$pid" | grep -- "-d-")
devsim_pid=$(ip netns pids "$devices_ns")
[[ -n $devsim_pid ]] || fail "devsim is not running in $devices_ns"
kill -TERM "$pid"
wait "$pid"
status=$?
rm -f "$started"
((status == 143)) || fail "an interrupted lab exited with $status, not 143"
[[ -z $(leftovers "$pid") ]] || fail "namespaces left after an interruption: $(leftovers "$pid")"
! kill -0 "$devsim_pid" 2>/dev/null || fail "devsim ($devsim_pid) still runs"
echo "lab teardown: 2 passed, 0 failed"
