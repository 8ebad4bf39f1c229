#!/usr/bin/env bash
# Builds a host with two networks out of namespaces and scans it as a user
# would. This script's own namespace is the tool's host:
#   office  10.81.0.1/24 on a bridge, with device A (10.81.0.2) and a router
#           (10.81.0.254) that leads to a third network 10.83.0.0/24 with
#           device C (10.83.0.2): reachable only by its address;
#   control 10.82.0.1/24, with device B (10.82.0.2).
# The default route goes via the office network only. Each device is the
# simulator bound to its address (--bind). Nothing here can reach the
# machine's own network.
# Then a stateful firewall (nftables) in the host drops what it did not ask
# for: the scan finds nothing until the ports of the shipped firewalld
# service are let in.
# Usage: network_discovery.sh SIMULATOR CHECKER FIREWALLD_SERVICE UFW_PROFILE
set -euo pipefail
sim="$1"; checker="$2"; service="$3"; profile="$4"

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v nsenter >/dev/null; then
    echo "needs root, ip and nsenter: skipped"; exit 77
fi
if [ -z "${QX_OWN_NETNS:-}" ]; then
    exec unshare -n env QX_OWN_NETNS=1 bash "$0" "$@"
fi

ip link set lo up
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; }
trap cleanup EXIT
in_ns() { local ns="$1"; shift; nsenter -t "$ns" -n "$@"; }

# Each namespace is held by a bounded sleep.
unshare -n sleep 120 & dev_a=$!
unshare -n sleep 120 & dev_b=$!
unshare -n sleep 120 & dev_c=$!
unshare -n sleep 120 & router=$!
pids+=("$dev_a" "$dev_b" "$dev_c" "$router")
sleep 0.2
for ns in "$dev_a" "$dev_b" "$dev_c" "$router"; do in_ns "$ns" ip link set lo up; done

# office: a bridge in the host, device A and the router on it
ip link add qxbr0 type bridge
ip addr add 10.81.0.1/24 brd + dev qxbr0
ip link set qxbr0 up
ip link add qxa0 type veth peer name qxa1
ip link set qxa1 netns "$dev_a"
ip link set qxa0 master qxbr0 up
in_ns "$dev_a" ip addr add 10.81.0.2/24 brd + dev qxa1
in_ns "$dev_a" ip link set qxa1 up
in_ns "$dev_a" ip route add default via 10.81.0.254
ip link add qxr0 type veth peer name qxr1
ip link set qxr1 netns "$router"
ip link set qxr0 master qxbr0 up
in_ns "$router" ip addr add 10.81.0.254/24 brd + dev qxr1
in_ns "$router" ip link set qxr1 up

# control: device B, no route beyond its own network
ip link add qxb0 type veth peer name qxb1
ip link set qxb1 netns "$dev_b"
ip addr add 10.82.0.1/24 brd + dev qxb0
ip link set qxb0 up
in_ns "$dev_b" ip addr add 10.82.0.2/24 brd + dev qxb1
in_ns "$dev_b" ip link set qxb1 up

# behind the router: device C
ip link add qxc0 type veth peer name qxc1 netns "$dev_c"
ip link set qxc0 netns "$router"
in_ns "$router" ip addr add 10.83.0.1/24 brd + dev qxc0
in_ns "$router" ip link set qxc0 up
in_ns "$router" sysctl -qw net.ipv4.ip_forward=1
in_ns "$dev_c" ip addr add 10.83.0.2/24 brd + dev qxc1
in_ns "$dev_c" ip link set qxc1 up
in_ns "$dev_c" ip route add default via 10.83.0.1

ip route add default via 10.81.0.254 dev qxbr0

for pair in "$dev_a:10.81.0.2" "$dev_b:10.82.0.2" "$dev_c:10.83.0.2"; do
    # nsenter becomes the simulator: $! is its pid
    nsenter -t "${pair%%:*}" -n "$sim" --quiet --bind "${pair#*:}" &
    pids+=($!)
done
sleep 0.5

check() {
    echo "--- $1"
    QX_NETWORK_NETNS=1 QX_TEST_SHARED_NETWORK=1 QX_EXPECT="$2" QX_ADDED="${3:-}" \
        QX_EXPECT_REPORTS="${4:-0}" QT_LOGGING_RULES="qx7316.*.debug=false" "$checker"
}

check "default scan, default route on the office network" "10.81.0.2,10.82.0.2" "" 1
check "device C added by address, across the router" "10.81.0.2,10.82.0.2,10.83.0.2" "10.83.0.2" 1
ip route del default
# The limited broadcast and C's address have no route now: the rest still go.
check "no default route" "10.81.0.2,10.82.0.2" "10.83.0.2"
ip route add default via 10.81.0.254 dev qxbr0

if ! command -v nft >/dev/null; then
    echo "nft missing: firewall part skipped"; exit 0
fi
# The ports the shipped files open, as one nft rule; both files must agree.
ports=$(grep -o 'protocol="udp" port="[0-9]*"' "$service" | grep -o '[0-9]*' | sort -n | paste -sd, -)
ufw_ports=$(sed -n 's|^ports=\(.*\)/udp$|\1|p' "$profile" | tr ',' '\n' | sort -n | paste -sd, -)
if [ -z "$ports" ] || [ "$ports" != "$ufw_ports" ]; then
    echo "firewalld service ($ports) and ufw profile ($ufw_ports) disagree"; exit 1
fi
nft -f - <<NFT
table inet qxfw {
    chain input {
        type filter hook input priority 0; policy drop;
        ct state established,related accept
        iif lo accept
    }
}
NFT
# Answers to a broadcast are no reply the firewall knows of: nothing comes in.
check "stateful firewall without the shipped rules" ""
nft add rule inet qxfw input udp dport "{ $ports }" accept
check "stateful firewall with the shipped rules ($ports)" "10.81.0.2,10.82.0.2,10.83.0.2" "10.83.0.2" 1
