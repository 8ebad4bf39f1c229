#!/usr/bin/env bash
# The flood benchmark. Builds a network of two namespaces joined by a veth
# pair, neither of which reaches the machine's network:
#   - the tool's (this script's own): the window, 10.77.0.1;
#   - the other host's: the device simulator at 10.77.0.2, a host that sends
#     reports as if it were the device at 10.77.0.3, and 300 flooding
#     senders at 10.77.1.1 and up.
# The window finds the device, then measures itself while the other
# namespace floods it for a bounded time (see bench/flood_bench.cpp).
# Usage: scripts/flood.sh [BUILD_DIR] [SECONDS] [RATE]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-10}"
rate="${3:-50000}"
senders=300
first_sender=10.77.1.1

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v nsenter >/dev/null; then
    echo "needs root, ip and nsenter"; exit 2
fi
case "$seconds$rate" in *[!0-9]*) echo "SECONDS and RATE are whole numbers"; exit 2 ;; esac
for program in bench/flood_bench bench/flood_blaster sim/qx7316_sim; do
    if [ ! -x "$build/$program" ]; then
        echo "missing $build/$program: cmake --build $build --target flood_bench flood_blaster qx7316_sim"
        exit 2
    fi
done
if [ -z "${QX_FLOOD_NETNS:-}" ]; then
    exec unshare -n env QX_FLOOD_NETNS=1 bash "$0" "$build" "$seconds" "$rate"
fi

ip link set lo up
# The other host's namespace lives as long as this holder does.
unshare -n sleep $((seconds + 120)) &
other_ns=$!
sim_pid=""
runtime="$(mktemp -d)" # Qt's runtime directory, which root lacks here
cleanup() { kill $sim_pid "$other_ns" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$runtime"; }
trap cleanup EXIT
sleep 0.2

ip link add qxflood0 type veth peer name qxflood1
ip link set qxflood1 netns "$other_ns"
ip addr add 10.77.0.1/16 dev qxflood0
ip link set qxflood0 up
on_other() { nsenter -t "$other_ns" -n "$@"; }
on_other ip link set lo up
{
    echo "addr add 10.77.0.2/16 dev qxflood1"
    echo "addr add 10.77.0.3/16 dev qxflood1"
    for i in $(seq 0 $((senders - 1))); do
        n=$((256 + 1 + i)) # consecutive from 10.77.1.1, as the blaster counts them
        echo "addr add 10.77.$((n / 256)).$((n % 256))/16 dev qxflood1"
    done
} | on_other ip -batch -
on_other ip link set qxflood1 up

# nsenter becomes the simulator: $! is its pid
nsenter -t "$other_ns" -n "$build/sim/qx7316_sim" --quiet --bind 10.77.0.2 &
sim_pid=$!
sleep 0.5

# The bench starts the blaster itself (adding the scanner's port), so it
# knows exactly when the flood begins and ends.
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qx7316.*.debug=false' \
timeout $((seconds + 90)) "$build/bench/flood_bench" --device 10.77.0.2 --renamed FLOODED --impostor IMPOSTOR \
    --timeout $((seconds + 30)) -- \
    nsenter -t "$other_ns" -n "$build/bench/flood_blaster" --tool 10.77.0.1 --device 10.77.0.2 \
    --foreign 10.77.0.3 --senders "$first_sender" --count "$senders" --rate "$rate" --seconds "$seconds" \
    --rename FLOODED --impostor IMPOSTOR
