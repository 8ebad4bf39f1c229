#!/usr/bin/env bash
# Builds a two-host network out of namespaces: this script's own (the tool's
# host, 10.77.0.1) and a second one holding the simulator (10.77.0.2),
# joined by a veth pair. The broadcast goes only over that pair: neither
# namespace can reach the machine's network. The simulator runs twice: on
# all addresses, then bound to its one address (--bind), where it must still
# hear broadcasts and answer from that address; then as a fleet of three
# devices in one process (10.77.0.2 to .4), each of which must answer once,
# from its own address.
# Usage: broadcast_discovery.sh SIMULATOR CHECKER
set -euo pipefail
sim="$1"; checker="$2"

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v nsenter >/dev/null; then
    echo "needs root, ip and nsenter: skipped"; exit 77
fi
if [ -z "${QX_OWN_NETNS:-}" ]; then
    exec unshare -n env QX_OWN_NETNS=1 bash "$0" "$@"
fi

ip link set lo up
unshare -n sleep 60 &
device_ns=$!
simpid=""
cleanup() { kill $simpid "$device_ns" 2>/dev/null || true; }
trap cleanup EXIT
sleep 0.2

ip link add qxtool0 type veth peer name qxdev0
ip link set qxdev0 netns "$device_ns"
ip addr add 10.77.0.1/24 brd + dev qxtool0
ip link set qxtool0 up
ip route add 255.255.255.255/32 dev qxtool0
in_device() { nsenter -t "$device_ns" -n "$@"; }
in_device ip link set lo up
in_device ip addr add 10.77.0.2/24 brd + dev qxdev0
in_device ip link set qxdev0 up

for bind in "" 10.77.0.2; do
    if [ -n "$bind" ]; then echo "simulator bound to $bind"; else echo "simulator on all addresses"; fi
    # nsenter becomes the simulator: $! is its pid
    nsenter -t "$device_ns" -n "$sim" --quiet ${bind:+--bind "$bind"} &
    simpid=$!
    sleep 0.5
    QX_BROADCAST_NETNS=1 QX_TEST_SHARED_NETWORK=1 "$checker"
    kill "$simpid"
    wait "$simpid" 2>/dev/null || true
    simpid=""
done

# The device host gets two more addresses for the fleet.
for address in 10.77.0.3 10.77.0.4; do
    in_device ip addr add "$address/24" brd + dev qxdev0
done
echo "fleet of 3 from 10.77.0.2"
nsenter -t "$device_ns" -n "$sim" --quiet --devices 3 --bind 10.77.0.2 &
simpid=$!
sleep 0.5
QX_BROADCAST_NETNS=1 QX_TEST_SHARED_NETWORK=1 \
    QX_EXPECT_DEVICES="10.77.0.2=QX7316_01,10.77.0.3=QX7316_02,10.77.0.4=QX7316_03" "$checker"
kill "$simpid"
wait "$simpid" 2>/dev/null || true
simpid=""
