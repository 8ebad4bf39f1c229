#!/usr/bin/env bash
# The Windows programs under Wine, in fresh Wine prefixes in a temporary
# folder and in a network namespace of this script's own: loopback, and one
# end of a veth pair (10.73.0.1/24) whose other end lies in a second
# namespace, also the script's own, where the Linux simulators play two
# devices (10.73.0.2 and 10.73.0.3). Port 7000 of the Wine side and of the
# devices never meet, and nothing is sent from the machine's own namespace.
#   - the link's unit tests (ctest in the cross build)
#   - qx7316_tool.exe --version and --help; --demo --screenshot under Xvfb,
#     in English and in Chinese: a picture of the window, not a blank
#   - qx7316ctl.exe scan, show and set against the Linux simulator on
#     10.73.0.2, with the frames on the wire checked byte for byte
#   - a second copy finds the port lock in the user's local application
#     data, and a lock that cannot be made is said to be there
#   - the installer installs silently, the installed tool starts and shows
#     its window, and the uninstaller removes it all again
# Usage: wine_tests.sh WIN_BUILD_DIR LINUX_BUILD_DIR INSTALLER VERSION
set -euo pipefail
win="$(cd "$1" && pwd)"; linux="$(cd "$2" && pwd)"; installer="$(realpath "$3")"; version="$4"

if [ "$(id -u)" -ne 0 ]; then
    echo "needs root for a network namespace of its own"; exit 1
fi
if [ -z "${QX_OWN_NETNS:-}" ]; then
    exec unshare -n env QX_OWN_NETNS=1 bash "$0" "$@"
fi
ip link set lo up
# The demo's device binds 127.0.0.2:7000 beside the tool's 0.0.0.0:7000.
# Wine 8.0 binds a UDP socket asked for an address other than 127.0.0.1 to
# every address instead, unless an interface holds that address under a
# name no device has (then it binds the address as asked): as 0.0.0.0:7000
# the demo's device would take the tool's own reports. Here 127.0.0.2 is
# held under a label of its own.
ip addr add 127.0.0.2/8 dev lo label lodemo

work="$(mktemp -d /tmp/qx7316-wine.XXXXXX)"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
devices="qx7316-wine-$$"
# Each Wine prefix has a server of its own; all are ended on the way out.
prefixes=()
pids=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
    for p in "${prefixes[@]}"; do
        WINEPREFIX="$p" wineserver -k 2>/dev/null || true
        WINEPREFIX="$p" timeout 60 wineserver -w 2>/dev/null || true
    done
    ip netns del "$devices" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The devices' side: a namespace of its own, joined to this one by a veth
# pair on a private subnet; the veth goes with the namespace.
ip netns add "$devices"
in_devices() { ip netns exec "$devices" "$@"; }
ip link add qxwine type veth peer name qxdevices
ip link set qxdevices netns "$devices"
ip addr add 10.73.0.1/24 dev qxwine
ip link set qxwine up
in_devices ip link set lo up
in_devices ip addr add 10.73.0.2/24 dev qxdevices
in_devices ip addr add 10.73.0.3/24 dev qxdevices
in_devices ip link set qxdevices up

failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
# check WHAT COMMAND...: passes when COMMAND succeeds
check() { local what="$1"; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }
# says FILE TEXT: FILE holds TEXT
says() { grep -qF -- "$2" "$1"; }

new_prefix() {
    export WINEPREFIX="$work/$1"
    prefixes+=("$WINEPREFIX")
    timeout 300 wineboot --init >"$work/$1-boot.log" 2>&1
    timeout 120 wineserver -w
}
# wine_run SECONDS EXE ARGS...: one Windows program, bounded in time
wine_run() { local seconds="$1"; shift; timeout "$seconds" wine "$@"; }
# Xvfb of its own for the window's pictures (-a: a free display number).
on_screen() { xvfb-run -a -s "-screen 0 1600x1200x24" "$@"; }

# --- frames: the protocol's bytes, written out here on their own ----------
# frame ID4 ID5 CODE [PARAM...]: a frame in hex as the device reads it
frame() {
    local id4="$1" id5="$2" code="$3"; shift 3
    local length=$((20 + $#)) sum=0 b out=""
    local bytes=(0xa5 0x6c $((length & 255)) $((length >> 8)) "$id4" "$id5" 1 0 0 0 0 0 0 0 0 0 "$code" "$@")
    for b in "${bytes[@]}"; do sum=$(((sum + b) & 0xffff)); out+=$(printf '%02x' "$((b))"); done
    printf '%s%02x%02x%s\n' "$out" $((sum & 255)) $((sum >> 8)) ae
}
scan_request="$(frame 0x81 0xff 0xff)"
read_all="$(frame 0xa3 0xff 0x90)"
border_blue="$(frame 0xa3 0xff 0x93 3)"
# The read-all request as the Linux tests spell it: the helper is right.
check "frame bytes agree with the Linux tests" \
    test "$read_all" = "a56c1400a3ff01000000000000000000905803ae"

# --- the link's unit tests ---------------------------------------------------
new_prefix tests
check "link unit tests under Wine" \
    bash -c 'cd "$0" && timeout 600 ctest --output-on-failure --no-tests=error -j2 > "$1/ctest.log" 2>&1' "$win" "$work"
tail -4 "$work/ctest.log"

# --- the tool: --version, --help, its window ----------------------------------
tool="$win/app/qx7316_tool.exe"
wine_run 120 "$tool" --version >"$work/version.txt" 2>"$work/version.err" || true
check "--version names $version" says "$work/version.txt" "$version"
wine_run 120 "$tool" --help >"$work/help.txt" 2>"$work/help.err" || true
check "--help lists --demo and --scan-address" \
    bash -c 'grep -qF -- --demo "$0" && grep -qF -- --scan-address "$0"' "$work/help.txt"

# window_picture TOOL NAME: the demo's window, saved once the first report is in
window_picture() {
    local shot="$work/$2.png"
    on_screen timeout 180 wine "$1" --demo --screenshot "Z:$shot" --screenshot-timeout 60000 \
        >"$work/$2.out" 2>"$work/$2.err" || true
    says "$work/$2.out" "Screenshot written to" || { cat "$work/$2.out" "$work/$2.err"; return 1; }
    looks_like_window "$shot"
}
# A window, not a blank: the size of the window as the Linux build draws it
# from the same form, and many colours (a blank or a box of one colour has
# one or two).
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qx7316.*.debug=false" timeout 120 \
    "$linux/app/qx7316_tool" --demo --screenshot "$work/linux.png" >/dev/null 2>&1
window_size="$(identify -format '%wx%h' "$work/linux.png")"
looks_like_window() {
    local size colours
    read -r size colours < <(identify -format '%wx%h %k\n' "$1")
    echo "  $(basename "$1"): $size, $colours colours (the window: $window_size)"
    [ "$size" = "$window_size" ] && [ "$colours" -ge 64 ]
}
check "English window under Wine" window_picture "$tool" english
# The language the user chose last lives in the user's configuration: on
# Windows, Qt's native settings in the registry.
wine reg add 'HKCU\Software\QX7316\QUAD SPLIT Configuration\window' /v language /t REG_DWORD /d 1 /f \
    >/dev/null 2>&1
check "Chinese window under Wine" window_picture "$tool" chinese
check "the Chinese window differs from the English one" \
    bash -c 'test -s "$0" && test -s "$1" && ! cmp -s "$0" "$1"' "$work/english.png" "$work/chinese.png"

# --- qx7316ctl against the Linux simulator ----------------------------------
ctl="$win/cli/qx7316ctl.exe"
device=10.73.0.2 bystander=10.73.0.3
timeout 280 tshark -n -i qxwine -f "udp port 7000 or udp port 7001" -w "$work/wire.pcapng" 2>"$work/capture.log" &
capture=$!
pids+=("$capture")
for _ in $(seq 200); do says "$work/capture.log" "Capturing on" && break; sleep 0.1; done
says "$work/capture.log" "Capturing on" || { cat "$work/capture.log"; echo "capture did not start"; exit 1; }

in_devices "$linux/sim/qx7316_sim" --bind "$device" --name WinTest >"$work/sim.log" 2>&1 &
pids+=($!)
# A second device that nothing here names: it must hear nothing.
in_devices "$linux/sim/qx7316_sim" --bind "$bystander" --name Bystander >"$work/bystander.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    says "$work/sim.log" "listening on $device" && says "$work/bystander.log" "listening on $bystander" && break
    sleep 0.1
done

# ctl EXPECTED-CODE NAME ARGS...: qx7316ctl.exe, which must exit with the
# code; its output in NAME.out and NAME.err
ctl() { local want="$1" name="$2"; shift 2
    local got=0
    wine_run 120 "$ctl" "$@" >"$work/$name.out" 2>"$work/$name.err" || got=$?
    [ "$got" -eq "$want" ] && return 0
    echo "  qx7316ctl $* exited $got, not $want:"; cat "$work/$name.out" "$work/$name.err"; return 1
}
# The scan asks the one address given, never a broadcast address.
scan_finds() { ctl 0 scan scan --address "$device" --timeout 3000 && says "$work/scan.out" "WinTest	$device"; }
show_reads() { ctl 0 show show "$device" && says "$work/show.out" "name	WinTest" && says "$work/show.out" "border.color	White"; }
set_changes() { ctl 0 set set "$device" border.color=blue && ctl 0 show2 show "$device" && says "$work/show2.out" "border.color	Blue"; }
check "qx7316ctl.exe scan finds the simulator" scan_finds
check "qx7316ctl.exe show reads the simulator" show_reads
check "qx7316ctl.exe set changes the simulator and reads it back" set_changes
check "the simulator applied the border colour" says "$work/sim.log" "border colour 3 (Blue)"

# A second copy: one qx7316ctl.exe holds port 7000, the next one says so.
wine "$ctl" watch "$device" --interval 1 --count 200 >"$work/watch.out" 2>&1 &
watch=$!
pids+=("$watch")
lock() { find "$WINEPREFIX/drive_c/users" -path "*/AppData/Local/QX7316/qx7316-udp-7000.lock" | grep -q .; }
for _ in $(seq 300); do lock && break; sleep 0.1; done
check "the port lock lives in the user's local application data" lock
second_copy() { ctl 1 second show "$device" --timeout 2000 && says "$work/second.err" "another copy"; }
check "a second copy says another copy holds the port" second_copy
kill "$watch" 2>/dev/null || true
wait "$watch" 2>/dev/null || true

# A file where the lock's folder goes: no lock, and the message says where
# it should have been.
local_data="$(find "$WINEPREFIX/drive_c/users" -mindepth 3 -maxdepth 3 -path "*/AppData/Local" -type d | head -1)"
rm -rf "$local_data/QX7316"
touch "$local_data/QX7316"
lock_place="the user's local application data (%LOCALAPPDATA%\\QX7316)"
no_lock() { ctl 1 nolock show "$device" --timeout 2000 && says "$work/nolock.err" "UDP port 7000 in $lock_place:"; }
check "a lock that cannot be made is said to belong in the local application data" no_lock
rm -f "$local_data/QX7316"

# The capture may lag behind the wire: stop it once the last command's frame
# is on file (bounded; a frame never sent fails the checks below).
on_file() { timeout 60 tshark -n -r "$work/wire.pcapng" -T fields -e data 2>/dev/null | grep -q "$border_blue"; }
for _ in $(seq 30); do on_file && break; sleep 0.1; done
kill -TERM "$capture" 2>/dev/null || true
wait "$capture" 2>/dev/null || true
# Every datagram sent to each device, as bytes in hex, one kind a line.
sent_to() {
    timeout 120 tshark -n -r "$work/wire.pcapng" -Y "ip.dst == $1 && udp.dstport == 7000" -T fields -e data \
        2>>"$work/decode.err" | sort -u
}
sent_to "$device" >"$work/to-device"
sent_to "$bystander" >"$work/to-bystander"
echo "  frames sent to the device:"; sed 's/^/    /' "$work/to-device"
check "the device got exactly the scan, read-all and border frames" \
    test "$(cat "$work/to-device")" = "$(printf '%s\n' "$scan_request" "$read_all" "$border_blue" | sort -u)"
check "the device nobody named got nothing" test ! -s "$work/to-bystander"
broadcasts() {
    timeout 120 tshark -n -r "$work/wire.pcapng" -Y "eth.dst == ff:ff:ff:ff:ff:ff || ip.dst == 10.73.0.255" -T fields -e ip.dst \
        2>>"$work/decode.err"
}
check "nothing was broadcast" test -z "$(broadcasts)"

# --- the installer -------------------------------------------------------------
new_prefix install
programs="$WINEPREFIX/drive_c/Program Files/QUAD SPLIT Configuration"
check "the installer runs silently" wine_run 300 "$installer" /S
timeout 120 wineserver -w
check "the programs are installed side by side" \
    bash -c 'for p in qx7316_tool qx7316ctl qx7316_sim Uninstall; do test -f "$0/$p.exe" || exit 1; done' "$programs"
check "a Start-menu entry for the tool" \
    bash -c 'find "$0/drive_c" -path "*Start Menu*" -name "QUAD SPLIT Configuration.lnk" | grep -q .' "$WINEPREFIX"
wine_run 120 "$programs/qx7316_tool.exe" --version >"$work/installed-version.txt" 2>/dev/null || true
check "the installed tool names $version" says "$work/installed-version.txt" "$version"
check "the installed tool shows its window" window_picture "$programs/qx7316_tool.exe" installed
check "the uninstaller runs silently" wine_run 300 "$programs/Uninstall.exe" /S
# The uninstaller goes on from a copy of itself: wait until it has ended.
timeout 120 wineserver -w
check "the uninstaller removed the programs" test ! -e "$programs/qx7316_tool.exe"
check "the uninstaller removed the Start-menu entry" \
    bash -c '! find "$0/drive_c" -path "*Start Menu*" -name "QUAD SPLIT Configuration.lnk" | grep -q .' "$WINEPREFIX"

echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
