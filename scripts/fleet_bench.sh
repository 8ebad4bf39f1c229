#!/usr/bin/env bash
# The facility benchmark: qx7316ctl against 10 and then 100 simulated devices
# (one simulator process playing them all). Two namespaces joined by a veth
# pair, neither of which reaches the machine's network: this script's own
# (qx7316ctl, 10.78.0.1/16) and the devices' (10.78.1.1 and up). --all scans
# the broadcast addresses of these namespaces only.
# For each fleet size it runs `inventory --all` and `backup --all DIR` RUNS
# times and prints the median wall time, the part of it beyond the scan's
# answer window, the processor time and the peak memory (ru_maxrss).
# Goals: the answer window plus at most 0.5 s for 100 devices; under 30 MiB.
# Usage: scripts/fleet_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-5}"
window_ms=1500

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v nsenter >/dev/null; then
    echo "needs root, ip and nsenter"; exit 2
fi
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)"; exit 2; }
case "$runs" in ''|*[!0-9]*) echo "RUNS is a whole number"; exit 2 ;; esac
for program in cli/qx7316ctl sim/qx7316_sim; do
    [ -x "$build/$program" ] || { echo "missing $build/$program: cmake --build $build --target qx7316ctl qx7316_sim"; exit 2; }
done
if [ -z "${QX_FLEET_NETNS:-}" ]; then
    exec unshare -n env QX_FLEET_NETNS=1 bash "$0" "$build" "$runs"
fi

ip link set lo up
unshare -n sleep 3600 & devices=$!
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/run"; mkdir -m 700 "$XDG_RUNTIME_DIR"
sim_pid=""
cleanup() { kill $sim_pid "$devices" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
sleep 0.2
ip link add qxfleet0 type veth peer name qxfleet1
ip link set qxfleet1 netns "$devices"
ip addr add 10.78.0.1/16 brd + dev qxfleet0
ip link set qxfleet0 up
on_devices() { nsenter -t "$devices" -n "$@"; }
on_devices ip link set lo up
for i in $(seq 1 100); do echo "addr add 10.78.1.$i/16 brd + dev qxfleet1"; done | on_devices ip -batch -
on_devices ip link set qxfleet1 up

ctl="$build/cli/qx7316ctl"
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# measure NAME ARGS...: RUNS runs of qx7316ctl ARGS; prints the figures
measure() { local name="$1"; shift
    : >"$work/figures"
    for _ in $(seq "$runs"); do
        rm -rf "$work/backup"
        /usr/bin/time -f "%e %U %S %M" -o "$work/one" "$ctl" "$@" >"$work/out" 2>"$work/err" || true
        echo "$(cat "$work/one") $(grep -c . "$work/out")" >>"$work/figures"
    done
    local wall cpu rss lines
    wall=$(awk '{ printf "%d\n", $1 * 1000 }' "$work/figures" | median)
    cpu=$(awk '{ printf "%d\n", ($2 + $3) * 1000 }' "$work/figures" | median)
    rss=$(awk '{ print $4 }' "$work/figures" | sort -n | tail -1)
    lines=$(awk '{ print $5 }' "$work/figures" | sort -n | head -1)
    printf '%-22s %4d devices: wall %5.0f ms (window %d ms + %4.0f ms; goal + 500 ms), cpu %4.0f ms, peak %5.1f MiB (goal 30), %d lines out\n' \
        "$name" "$count" "$wall" "$window_ms" "$((wall - window_ms))" "$cpu" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$lines"
}

for count in 10 100; do
    on_devices "$build/sim/qx7316_sim" --devices "$count" --bind 10.78.1.1 --quiet >"$work/sim.log" 2>&1 &
    sim_pid=$!
    # Bounded wait until every device answers.
    for _ in $(seq 100); do
        [ "$("$ctl" inventory --all --csv 2>/dev/null | grep -c ',yes')" -eq "$count" ] && break
        sleep 0.2
    done
    measure "inventory --all" inventory --all
    measure "backup --all DIR" backup --all "$work/backup"
    kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=""
done
