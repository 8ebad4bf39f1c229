#!/usr/bin/env bash
# qx7316ctl gives a device a new network address and finds it there. Two
# namespaces joined by a veth pair: this script's own (the host running
# qx7316ctl, 10.66.0.1/24) and the devices' (simulators on 10.66.0.2,
# 10.66.0.30 and 10.66.0.40; 10.66.0.9 is also an address of that side, so a
# simulator told to move there can). Nothing here can reach the machine's
# own network.
# Usage: ctl_network.sh QX7316CTL SIMULATOR
set -euo pipefail
ctl="$1"; sim="$2"

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v nsenter >/dev/null; then
    echo "needs root, ip and nsenter: skipped"; exit 77
fi
if [ -z "${QX_OWN_NETNS:-}" ]; then
    exec unshare -n env QX_OWN_NETNS=1 bash "$0" "$@"
fi

ip link set lo up
work="$(mktemp -d)"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
unshare -n sleep 120 & devices=$!
pids+=("$devices")
sleep 0.2
in_devices() { nsenter -t "$devices" -n "$@"; }

ip link add qxhost0 type veth peer name qxdev0
ip link set qxdev0 netns "$devices"
ip addr add 10.66.0.1/24 brd + dev qxhost0
ip link set qxhost0 up
in_devices ip link set lo up
for a in 10.66.0.2 10.66.0.9 10.66.0.30 10.66.0.40; do
    in_devices ip addr add "$a/24" brd + dev qxdev0
done
in_devices ip link set qxdev0 up

# nsenter becomes the simulator: $! is its pid
start_sim() { local address="$1"; shift
    nsenter -t "$devices" -n "$sim" --bind "$address" "$@" >"$work/sim-$address.log" 2>&1 &
    pids+=($!)
}
start_sim 10.66.0.2
start_sim 10.66.0.30 --name Other
start_sim 10.66.0.40 --name Tired --stop-after 1

failures=0
# run CODE ARGS...: runs qx7316ctl, which must exit with CODE
run() { local want="$1"; shift
    set +e; "$ctl" "$@" >"$work/out" 2>"$work/err"; got=$?; set -e
    if [ "$got" -eq "$want" ]; then echo "ok: $* -> $got"
    else echo "FAIL: $* -> $got, expected $want"; cat "$work/out" "$work/err"; failures=$((failures + 1)); fi
}
# says FILE TEXT: FILE holds TEXT
says() {
    if grep -qF -- "$2" "$1"; then echo "ok: $(basename "$1") says \"$2\""
    else echo "FAIL: $(basename "$1") does not say \"$2\":"; cat "$1"; failures=$((failures + 1)); fi
}

# The simulators may still be starting: ask a bounded number of times.
for _ in $(seq 50); do
    "$ctl" show 10.66.0.2 --timeout 200 >/dev/null 2>&1 && break
    sleep 0.1
done

# The subnet's own network and broadcast addresses are no device's.
run 2 show 10.66.0.255
says "$work/err" "10.66.0.255 is the broadcast address of a subnet of this host"
run 2 set 10.66.0.0 layout=2
says "$work/err" "10.66.0.0 is the network address of a subnet of this host"

# Refused before anything is sent to the device.
run 2 network 10.66.0.2 10.66.0.30 255.255.255.0 10.66.0.1 --timeout 500
says "$work/err" "another device already answers at 10.66.0.30"
run 2 network 10.66.0.2 10.66.0.1 255.255.255.0 0.0.0.0 --timeout 500
says "$work/err" "the new IP address is one of this computer's own addresses"
# A host address in a /16, but this host's /24 broadcasts there.
run 2 network 10.66.0.2 10.66.0.255 255.255.0.0 0.0.0.0 --timeout 500
says "$work/err" "the new IP address is the network or broadcast address of a subnet of this computer"
run 2 network 10.66.0.2 10.66.0.9 255.255.255.0 10.66.0.9 --timeout 500
says "$work/err" "the gateway cannot be the device's own address"
if grep -q "^network" "$work/sim-10.66.0.2.log" "$work/sim-10.66.0.30.log"; then
    echo "FAIL: a refused network command reached a device"; failures=$((failures + 1))
fi

# The device takes an address this side has, and is found there.
run 0 network 10.66.0.2 10.66.0.9 255.255.255.0 10.66.0.1 --timeout 1000
says "$work/out" "the device answers at 10.66.0.9"
says "$work/sim-10.66.0.2.log" "network 10.66.0.9 255.255.255.0 10.66.0.1; now answering on 10.66.0.9"
run 0 show 10.66.0.9 --timeout 1000
run 3 show 10.66.0.2 --timeout 300

# An address the devices' side does not have: the device keeps its own.
run 4 network 10.66.0.9 10.66.0.20 255.255.255.0 10.66.0.1 --timeout 500
says "$work/err" "the device kept its address 10.66.0.9"
says "$work/sim-10.66.0.2.log" "network address 10.66.0.20 not on this host: keeping 10.66.0.9"
run 0 network 10.66.0.9 10.66.0.21 255.255.255.0 10.66.0.1 --timeout 500 --no-verify
run 0 show 10.66.0.9 --timeout 1000

# A device that falls silent once it has the command: found nowhere.
run 3 network 10.66.0.40 10.66.0.41 255.255.255.0 10.66.0.1 --timeout 500
says "$work/err" "no answer from 10.66.0.41 within 500 ms after the change, nor from 10.66.0.40"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
