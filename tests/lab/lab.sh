#!/usr/bin/env bash
# The network test lab: two network namespaces joined by veth pairs, so that Corvane can broadcast and
# be answered without a single packet reaching the machine's real interfaces.
#
#   lab.sh run [--ifaces N] [--unnumbered] [--devsim FIXTURE] [--devsim-log FILE] [--devsim-bin PATH]
#              [--devsim-bind ADDRESS] [--devsim-arg ARG]... [--host NAME=ADDRESS]... -- COMMAND [ARGS...]
#
# Corvane's side has lo and N veth interfaces cv1..cvN (0 to 3, default 1) holding 10.66.k.1/24, with the
# default route on cv1. With --unnumbered they are up but hold no IPv4 address, and the default route
# goes out of cv1 all the same. The devices' side has the peers dv1..dvN holding 10.66.k.2/24, and the
# fixture's device addresses (each must be in 10.66.0.0/16; one in 10.66.k.0/24 goes on dvk, any other
# on dv1). With --devsim, devsim runs there on 0.0.0.0:6666 and COMMAND starts once it is ready; with
# --devsim-bind it listens on that one address instead, so that no broadcast reaches it: a device behind
# a router, reached only through the default route. Each --devsim-arg goes to devsim as it is (for
# example --devsim-arg --lose-scans --devsim-arg 10).
# COMMAND runs in Corvane's namespace with LAB_NS and LAB_DEVICES_NS naming the two namespaces and
# LAB_DEVSIM_LOG naming devsim's log. Name lookups inside go no further than the lab: resolv.conf points
# at 127.0.0.1 and the hosts file has localhost and the --host entries. X clients inside reach an X
# server through its file-system socket. devsim is --devsim-bin, else $CORVANE_DEVSIM, else on PATH.
#
# Exits with COMMAND's status; 77 when namespaces cannot be made (not root, no ip netns); 2 on bad
# usage; 1 when the lab cannot be built. Everything is removed again, also when COMMAND fails or the
# lab is interrupted.
set -uo pipefail

prefix=cvlab
me=$$
corvane_ns="$prefix-c-$me-$RANDOM"
devices_ns="$prefix-d-$me-$RANDOM"
work_dir=""
devsim_pid=""
command_pid=""
built=0

say() { echo "lab: $*" >&2; }
die() {
    say "$*"
    exit 1
}
usage() {
    sed -n '5,6p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

kill_and_wait() {
    local pid=$1
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

teardown() {
    [[ -n $command_pid ]] && kill_and_wait "$command_pid"
    [[ -n $devsim_pid ]] && kill_and_wait "$devsim_pid"
    if ((built)); then
        # Whatever COMMAND left running in the lab was started by this run.
        for ns in "$corvane_ns" "$devices_ns"; do
            for pid in $(ip netns pids "$ns" 2>/dev/null); do
                kill_and_wait "$pid"
            done
            ip netns del "$ns" 2>/dev/null
        done
        rm -rf "/etc/netns/$corvane_ns"
        rmdir /etc/netns 2>/dev/null
    fi
    [[ -n $work_dir ]] && rm -rf "$work_dir"
}

# Namespaces of an earlier run that was killed outright (a test timeout) are removed here.
remove_stale_labs() {
    local name pid
    for name in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^$prefix-[cd]-"); do
        pid=${name#"$prefix"-?-}
        pid=${pid%%-*}
        if ! kill -0 "$pid" 2>/dev/null; then
            ip netns del "$name" 2>/dev/null
            rm -rf "/etc/netns/$name"
        fi
    done
}

skip_unless_possible() {
    if [[ $(id -u) -ne 0 ]]; then
        say "skipped: building network namespaces needs root"
        exit 77
    fi
    if ! command -v ip >/dev/null || ! ip netns list >/dev/null 2>&1; then
        say "skipped: ip netns is not available (install iproute2)"
        exit 77
    fi
}

build_lab() {
    local ifaces=$1 unnumbered=$2 k
    remove_stale_labs
    if ! ip netns add "$corvane_ns" 2>"$work_dir/error"; then
        say "skipped: cannot create a network namespace: $(cat "$work_dir/error")"
        exit 77
    fi
    built=1
    ip netns add "$devices_ns" || die "cannot create a network namespace"
    ip -n "$corvane_ns" link set lo up || die "cannot bring lo up"
    ip -n "$devices_ns" link set lo up || die "cannot bring lo up"
    for ((k = 1; k <= ifaces; k++)); do
        ip -n "$corvane_ns" link add "cv$k" type veth peer name "dv$k" netns "$devices_ns" ||
            die "cannot create the veth pair cv$k/dv$k"
        if ((!unnumbered)); then
            ip -n "$corvane_ns" addr add "10.66.$k.1/24" dev "cv$k" || die "cannot address cv$k"
        fi
        ip -n "$devices_ns" addr add "10.66.$k.2/24" dev "dv$k" || die "cannot address dv$k"
        ip -n "$corvane_ns" link set "cv$k" up || die "cannot bring cv$k up"
        ip -n "$devices_ns" link set "dv$k" up || die "cannot bring dv$k up"
    done
    if ((ifaces > 0)); then
        if ((unnumbered)); then
            ip -n "$corvane_ns" route add default dev cv1 || die "cannot add the default route"
        else
            ip -n "$corvane_ns" route add default via 10.66.1.2 dev cv1 || die "cannot add the default route"
        fi
    fi
}

write_name_service() {
    local entry
    mkdir -p "/etc/netns/$corvane_ns" || die "cannot write /etc/netns/$corvane_ns"
    echo "nameserver 127.0.0.1" >"/etc/netns/$corvane_ns/resolv.conf"
    {
        echo "127.0.0.1 localhost"
        for entry in "$@"; do
            echo "${entry#*=} ${entry%%=*}"
        done
    } >"/etc/netns/$corvane_ns/hosts"
}

add_device_addresses() {
    local fixture=$1 ifaces=$2 address subnet dev
    local addresses batch=$work_dir/addresses
    addresses=$("$devsim_bin" --addresses "$fixture") || die "devsim rejected the fixture $fixture"
    : >"$batch"
    for address in $addresses; do
        [[ $address =~ ^10\.66\.([0-9]+)\.[0-9]+$ ]] || die "device address $address is outside 10.66.0.0/16"
        subnet=${BASH_REMATCH[1]}
        ((ifaces > 0)) || die "devices need at least one interface (--ifaces)"
        if ((subnet >= 1 && subnet <= ifaces)); then
            dev=dv$subnet
            address=$address/24
        else
            dev=dv1
            address=$address/32
        fi
        echo "addr add $address dev $dev" >>"$batch"
    done
    # One ip for them all: a thousand devices would otherwise take a minute of ip invocations.
    ip -n "$devices_ns" -batch "$batch" || die "cannot add the device addresses"
}

start_devsim() {
    local fixture=$1 log=$2 bind=$3 line=""
    shift 3
    mkfifo "$work_dir/ready"
    ip netns exec "$devices_ns" "$devsim_bin" --log "$log" --bind "$bind" "$@" "$fixture" >"$work_dir/ready" &
    devsim_pid=$!
    # Held open until the end, so devsim never writes to a closed pipe.
    exec {ready_fd}<"$work_dir/ready"
    # Generous: on a loaded machine a sanitized devsim takes seconds to read a thousand devices.
    if ! read -r -t 60 -u "$ready_fd" line || [[ $line != ready ]]; then
        die "devsim did not get ready"
    fi
}

run() {
    local ifaces=1 unnumbered=0 fixture="" log="" bind=0.0.0.0 hosts=() devsim_args=()
    devsim_bin=${CORVANE_DEVSIM:-devsim}
    while (($#)); do
        case $1 in
        --ifaces) ifaces=${2:-}; shift 2 || usage ;;
        --unnumbered) unnumbered=1; shift ;;
        --devsim) fixture=${2:-}; shift 2 || usage ;;
        --devsim-log) log=${2:-}; shift 2 || usage ;;
        --devsim-bin) devsim_bin=${2:-}; shift 2 || usage ;;
        --devsim-bind) bind=${2:-}; shift 2 || usage ;;
        --devsim-arg) devsim_args+=("${2:-}"); shift 2 || usage ;;
        --host) hosts+=("${2:-}"); shift 2 || usage ;;
        --) shift; break ;;
        *) usage ;;
        esac
    done
    (($# > 0)) || usage
    [[ $ifaces =~ ^[0-3]$ ]] || { say "--ifaces takes 0 to 3"; usage; }
    for entry in "${hosts[@]}"; do
        [[ $entry =~ ^[A-Za-z0-9.-]+=10\.66\.[0-9]+\.[0-9]+$ ]] || { say "--host $entry: NAME=10.66.x.y"; usage; }
    done
    if [[ -n $fixture ]]; then
        command -v "$devsim_bin" >/dev/null || die "devsim not found: pass --devsim-bin or set CORVANE_DEVSIM"
        [[ -n $log ]] || log=/dev/null
    fi

    skip_unless_possible
    trap teardown EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    work_dir=$(mktemp -d) || die "cannot make a temporary folder"
    build_lab "$ifaces" "$unnumbered"
    write_name_service "${hosts[@]}"
    if [[ -n $fixture ]]; then
        add_device_addresses "$fixture" "$ifaces"
        start_devsim "$fixture" "$log" "$bind" "${devsim_args[@]}"
    fi

    # In the background and waited for, so a signal reaches the traps at once; stdin stays the caller's.
    LAB_NS=$corvane_ns LAB_DEVICES_NS=$devices_ns LAB_DEVSIM_LOG=$log ip netns exec "$corvane_ns" "$@" <&0 &
    command_pid=$!
    wait "$command_pid"
    local status=$?
    command_pid=""
    return "$status"
}

case ${1:-} in
run) shift; run "$@"; exit $? ;;
*) usage ;;
esac
