#!/usr/bin/env bash
# Captures a real exchange between the driver and the simulator with tshark,
# inside a network namespace of its own (loopback only), then decodes the
# capture with the Lua dissector and checks what it shows for every kind of
# frame, damaged and junk datagrams included.
# Usage: dissector_capture.sh DISSECTOR.lua SIMULATOR DRIVER
set -euo pipefail
lua="$1"; sim="$2"; driver="$3"

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! unshare -n true 2>/dev/null; then
    echo "needs root, ip and network namespaces: skipped"; exit 77
fi
command -v tshark >/dev/null || { echo "tshark is missing (scripts/deps.sh installs it)"; exit 1; }
if [ -z "${QX_OWN_NETNS:-}" ]; then
    exec unshare -n env QX_OWN_NETNS=1 bash "$0" "$@"
fi

ip link set lo up
work="$(mktemp -d)"
capture="$work/capture.pcapng"
capture_pid=""; sim_pid=""
cleanup() {
    for pid in $sim_pid $capture_pid; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# --- capture ---------------------------------------------------------------
timeout 120 tshark -n -i lo -f "udp port 7000" -a duration:100 -w "$capture" 2>"$work/capture.log" &
capture_pid=$!
for _ in $(seq 100); do
    grep -q "Capturing on" "$work/capture.log" && break
    sleep 0.1
done
grep -q "Capturing on" "$work/capture.log" || { cat "$work/capture.log"; echo "capture did not start"; exit 1; }

timeout 100 "$sim" --bind 127.0.0.2 --quiet &
sim_pid=$!
QX_DISSECTOR_NETNS=1 timeout 60 "$driver"

# The driver's last datagram is a marker; wait (bounded) until it is on file
# (the capture keeps each datagram's bytes as they were).
for _ in $(seq 100); do
    grep -qa "qx7316-capture-end" "$capture" 2>/dev/null && break
    sleep 0.05
done
kill "$sim_pid" 2>/dev/null || true
kill -TERM "$capture_pid" 2>/dev/null || true
wait "$capture_pid" 2>/dev/null || true
capture_pid=""

# --- decode ----------------------------------------------------------------
failures=0
check() { # description, then the command whose success means pass
    local what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
decode() { timeout 60 tshark -n -r "$capture" -X lua_script:"$lua" "$@" 2>>"$work/decode.err"; }
# Each helper fails when tshark fails (a bad filter must not pass as "nothing found").

# Display filter | text the detail view (-V) of the matching packets must hold.
mapfile -t detail_checks <<'EOF'
qx7316.type == "Discovery request"|Identification: discovery request (0x81ff)
qx7316.type == "Discovery answer"|Device name: QX7316
qx7316.type == "Discovery answer"|Version: V1.2.3.4
qx7316.type == "Read-all request"|Command: Read-all request / status report (0x90)
qx7316.type == "Status report"|Firmware version: Ver 1.2.3.4
qx7316.type == "Status report"|UMD text: SDI 1
qx7316.type == "Status report"|UMD text colour: White (7)
qx7316.type == "Status report"|Audio meter position: Left (0)
qx7316.type == "Status report"|Audio source: SDI1 (1)
qx7316.type == "Status report"|Audio source: SDI3 (3)
qx7316.type == "Status report"|UMD text: CAM 3
qx7316.code == 0x91|Custom name: Studio A
qx7316.code == 0x92|Output format: 1080p50 (1)
qx7316.code == 0x93|Border colour: Blue (3)
qx7316.code == 0x94|Layout mode: button 4 (3)
qx7316.code == 0x95|UMD enable: Border OFF (0)
qx7316.code == 0x96|UMD position: Right (2)
qx7316.code == 0x97|UMD text colour: Yellow (6)
qx7316.code == 0x98|UMD background colour: LightBlue (10)
qx7316.code == 0x99|UMD text: AB
qx7316.code == 0x99|Input: Input 2 (1)
qx7316.code == 0x9a|Audio meter enable: Border ON (1)
qx7316.code == 0x9b|Audio meter position: Right (2)
qx7316.code == 0x9e|Audio meter channels: CH15-16 (7)
qx7316.code == 0x9f|Source status enable: Border OFF (0)
qx7316.code == 0xa0|Source status text colour: VioletRed (9)
qx7316.code == 0xa1|Source status background colour: LightYellow (13)
qx7316.code == 0xa2|Source status position: Middle (1)
qx7316.code == 0xa3|Preset slot: custom2 (2)
qx7316.code == 0xa4|Border enable: Border ON (1)
qx7316.code == 0xa5|Character size: Large (2)
qx7316.code == 0xa6|Length: 255
qx7316.code == 0xa6|Output format: 1080i50 (6)
qx7316.code == 0xa6|UMD text: CAM 3
qx7316.code == 0xa6|Device name: QX7316
qx7316.code == 0xa6|Audio meter position: Right (1)
qx7316.code == 0xa7|IP address: 10.0.0.5
qx7316.code == 0xa7|Subnet mask: 255.255.255.0
qx7316.code == 0xa7|Gateway: 10.0.0.1
qx7316.code == 0x39|Audio source: SDI3 (3)
qx7316.checksum.bad|Bad checksum 0x
qx7316.checksum.bad|Output format: 1080i60 (5)
qx7316.terminator.bad|Terminator is not 0xae
qx7316.truncated.expert|Truncated frame: announces 259 bytes, 100 present
qx7316.truncated.expert|Frame cut off after its start bytes
qx7316.junk|Bytes outside any frame: 78 79 7a
udp contains "qx7316-capture-end"|Bytes outside any frame
EOF
# Display filter | text the Info column of the matching packets must hold.
mapfile -t info_checks <<'EOF'
qx7316.code == 0x94|Layout mode 3 (button 4)
qx7316.type == "Status report"|Status report from QX7316
qx7316.code == 0x99|UMD text input 2 "AB"
qx7316.type == "Discovery answer"|Discovery answer from QX7316
qx7316.junk && qx7316.code == 0x93|3 junk bytes; Border colour Green; Border enable Border OFF
qx7316.checksum.bad|Output format 1080i60 [bad checksum]
EOF

# Two passes over the capture serve every check about a filter: the detail
# view and the Info column of every packet, and, noted by a Lua listener per
# filter during the first pass, the packets each filter matches.
declare -A index_of
filters=()
for line in "${detail_checks[@]}" "${info_checks[@]}"; do
    [ -n "$line" ] || continue
    f="${line%%|*}"
    [ -z "${index_of[$f]+set}" ] || continue
    index_of[$f]=${#filters[@]}
    filters+=("$f")
done
marks_lua="$work/marks.lua"
{
    echo 'local out = assert(io.open(os.getenv("QX_MARKS"), "w"))'
    echo 'local filters = {'
    for f in "${filters[@]}"; do printf '    [==[%s]==],\n' "$f"; done
    echo '}'
    cat <<'LUA'
-- One listener per filter writes "INDEX FRAME" for each packet it matches,
-- "INDEX bad" for a filter that does not compile. They are made when the
-- capture is opened: only then are the dissector's fields known.
local made = false
local marks = Proto("qx7316marks", "qx7316 test marks")
function marks.init()
    if made then return end
    made = true
    for i, filter in ipairs(filters) do
        local ok, listener = pcall(Listener.new, nil, filter)
        if ok then
            function listener.packet(pinfo)
                out:write(i - 1, " ", pinfo.number, "\n")
                out:flush()
            end
        else
            out:write(i - 1, " bad\n")
            out:flush()
        end
    end
end
LUA
} >"$marks_lua"
: >"$work/marks.txt"
passes() {
    QX_MARKS="$work/marks.txt" decode -X lua_script:"$marks_lua" -V -O qx7316 >"$work/detail.txt" &&
        decode -T fields -e frame.number -e _ws.col.Info >"$work/info.txt"
}
# The packets a filter matched, blank-separated; fails for a bad filter.
frames_of() {
    local i="${index_of[$1]}"
    ! grep -qx "$i bad" "$work/marks.txt" || return 1
    awk -v i="$i" '$1 == i { printf "%s ", $2 }' "$work/marks.txt"
}
shows() {
    local frames; frames="$(frames_of "$1")" || return 1
    awk -v want="$frames" 'BEGIN { n = split(want, a, " "); for (k = 1; k <= n; k++) keep[a[k]] = 1 }
        /^Frame [0-9]+:/ { cur = $2; sub(":", "", cur) }
        cur in keep' "$work/detail.txt" | grep -F -- "$2" >/dev/null # no -q: awk must not die of SIGPIPE
}
info_has() {
    local frames; frames="$(frames_of "$1")" || return 1
    awk -F '\t' -v want="$frames" 'BEGIN { n = split(want, a, " "); for (k = 1; k <= n; k++) keep[a[k]] = 1 }
        $1 in keep { print $2 }' "$work/info.txt" | grep -F -- "$2" >/dev/null
}
no_packets() { local out; out="$(decode "${@:2}" -Y "$1")" || return 1; [ -z "$out" ]; }
some_packets() { local out; out="$(decode "${@:2}" -Y "$1")" || return 1; [ -n "$out" ]; }
decode_all() { decode -V >"$work/all.txt"; }
# A Lua error or an exception the dissector let through shows in the text.
no_dissector_errors() { ! grep -qiE "lua error|malformed packet|dissector bug" "$work/all.txt" "$work/decode.err"; }

check "whole capture decodes" decode_all
check "no Lua error or exception while decoding" no_dissector_errors
check "every datagram on port 7000 goes to the dissector" no_packets 'udp && !qx7316'
check "frames from the simulator and the tool's senders all pass the checksum" \
    no_packets 'qx7316.checksum.bad && udp.srcport == 7000'
check "the scanner port preference takes the protocol" \
    no_packets 'udp && !qx7316' -o qx7316.device_port:7100 -o qx7316.scanner_port:7000
check "with both ports moved away only the heuristic finds frames" \
    no_packets 'qx7316' -o qx7316.device_port:7100 -o qx7316.scanner_port:0 --disable-heuristic qx7316_udp
check "the heuristic finds a whole frame on another port" \
    some_packets 'qx7316.type == "Status report"' -o qx7316.device_port:7100 -o qx7316.scanner_port:0

check "detail view and Info column of every packet, and the packets of each filter" passes
while IFS='|' read -r filter expected; do
    [ -n "$filter" ] || continue
    check "$filter shows '$expected'" shows "$filter" "$expected"
done < <(printf '%s\n' "${detail_checks[@]}")
while IFS='|' read -r filter expected; do
    [ -n "$filter" ] || continue
    check "$filter Info holds '$expected'" info_has "$filter" "$expected"
done < <(printf '%s\n' "${info_checks[@]}")

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; tshark said:"; grep -v "could be dangerous" "$work/decode.err" || true
    exit 1
fi
echo "all dissector checks passed"
