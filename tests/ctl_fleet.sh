#!/usr/bin/env bash
# qx7316ctl on a facility: many devices in one call. Two namespaces joined by
# a veth pair: this script's own (qx7316ctl, 10.66.1.1/24) and the devices'
# (simulators on 10.66.1.10-13; 10.66.1.13 takes commands without applying
# them; 10.66.1.14 is there but answers nothing; nobody answers at
# 10.66.1.20). --all scans the subnet's broadcast
# inside these namespaces only: nothing here can reach the machine's own
# network.
# With the dissector given (and tshark present) the whole exchange is
# captured and every frame qx7316ctl sent must decode cleanly.
# PART (default all) runs one group of checks in namespaces of its own, so
# that CTest runs the groups side by side: "devices" (inventory to check,
# with the capture), "watch", "json" (the JSON table and a fleet of three).
# Usage: ctl_fleet.sh QX7316CTL SIMULATOR [DISSECTOR.lua|""] [PART]
set -euo pipefail
ctl="$1"; sim="$2"; lua="${3:-}"; part="${4:-all}"
# wants PART: this run checks PART
wants() { [ "$part" = all ] || [ "$part" = "$1" ]; }

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v nsenter >/dev/null; then
    echo "needs root, ip and nsenter: skipped"; exit 77
fi
if [ -z "${QX_OWN_NETNS:-}" ]; then
    exec unshare -n env QX_OWN_NETNS=1 bash "$0" "$@"
fi

ip link set lo up
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/run"; mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
unshare -n sleep 300 & devices=$!
pids+=("$devices")
sleep 0.2
in_devices() { nsenter -t "$devices" -n "$@"; }

ip link add qxhost1 type veth peer name qxdev1
ip link set qxdev1 netns "$devices"
ip addr add 10.66.1.1/24 brd + dev qxhost1
ip link set qxhost1 up
in_devices ip link set lo up
for a in 10.66.1.10 10.66.1.11 10.66.1.12 10.66.1.13 10.66.1.14 10.66.1.30 10.66.1.31 10.66.1.32; do
    in_devices ip addr add "$a/24" brd + dev qxdev1
done
in_devices ip link set qxdev1 up

capture_pid=""
if [ -n "$lua" ] && wants devices && command -v tshark >/dev/null; then
    timeout 280 tshark -n -i qxhost1 -f "udp port 7000 or udp port 7001" -w "$work/capture.pcapng" 2>"$work/capture.log" &
    capture_pid=$!
    for _ in $(seq 100); do
        grep -q "Capturing on" "$work/capture.log" && break
        sleep 0.1
    done
fi

# start_sim ADDRESS ARGS...: a simulator in the devices' namespace, logging to sim-ADDRESS.log
start_sim() { local address="$1"; shift
    nsenter -t "$devices" -n "$sim" --bind "$address" "$@" >>"$work/sim-$address.log" 2>&1 &
    pids+=($!)
}
start_sim 10.66.1.10 --name CAM_A
start_sim 10.66.1.11 --name CAM_B
start_sim 10.66.1.12 --name 'Wall/3'; wall3=$!
start_sim 10.66.1.13 --name Odd --ignore-commands
start_sim 10.66.1.14 --name Mute --mute

failures=0
# A scan listens for its whole timeout: here, where every device answers
# within milliseconds, a shorter one than the default 1.5 s.
scan="--timeout 600"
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
# lacks FILE TEXT: FILE does not hold TEXT
lacks() {
    if ! grep -qF -- "$2" "$1"; then echo "ok: $(basename "$1") lacks \"$2\""
    else echo "FAIL: $(basename "$1") says \"$2\":"; cat "$1"; failures=$((failures + 1)); fi
}
# commands ADDRESS: how many setting commands that simulator has taken
commands() { grep -cE "^(layout mode|border|whole settings record|UMD|save to preset|output format)" "$work/sim-$1.log" || true; }

for _ in $(seq 50); do
    "$ctl" show 10.66.1.13 --timeout 200 >/dev/null 2>&1 && break
    sleep 0.1
done

if wants devices; then
echo "# inventory: every device a scan finds, in address order"
run 0 inventory --all $scan
says "$work/out" "CAM_A   10.66.1.10  Ver 1.2.3.4  1080p60"
[ "$(sed -n 2p "$work/out" | awk '{print $2}')" = 10.66.1.10 ] && [ "$(sed -n 5p "$work/out" | awk '{print $2}')" = 10.66.1.13 ] \
    || { echo "FAIL: inventory order"; cat "$work/out"; failures=$((failures + 1)); }
run 3 inventory 10.66.1.11 10.66.1.20 --csv --timeout 500
says "$work/out" "name,address,firmware,output.format,layout,answered"
says "$work/out" "CAM_B,10.66.1.11,Ver 1.2.3.4,1080p60,"
says "$work/out" ",10.66.1.20,,,,no"
run 0 inventory 10.66.1.12 CAM_A --json $scan
says "$work/out" '"name": "Wall/3"'
says "$work/out" '"answered": true'

echo "# changes with --all need --yes: without it the devices are listed and nothing is sent"
before=$(commands 10.66.1.10)
run 2 set --all layout=3 $scan
says "$work/out" "10.66.1.12	Wall/3"
says "$work/err" "add --yes to go ahead (nothing sent)"
run 2 defaults --all $scan
run 2 preset --all save 1 $scan
[ "$(commands 10.66.1.10)" = "$before" ] || { echo "FAIL: a refused --all call sent a command"; failures=$((failures + 1)); }

echo "# one bad DEVICE refuses the whole call"
run 2 set 10.66.1.10 10.66.1.255 layout=3
run 2 set 10.66.1.10 10.66.1 layout=3
[ "$(commands 10.66.1.10)" = "$before" ] || { echo "FAIL: a refused call sent a command"; failures=$((failures + 1)); }

echo "# side by side: the worst result is the exit code, each device has its line"
run 4 set --all --yes umd.1.text=Cam1 $scan
says "$work/out" "10.66.1.10	CAM_A	ok"
says "$work/out" "10.66.1.13	Odd	differs	umd.1.text: sent \"Cam1\", the device reports \"SDI 1\""
run 3 set 10.66.1.20 CAM_B layout=4 --timeout 800
says "$work/out" "10.66.1.20		no-answer	no answer from 10.66.1.20 within 800 ms: nothing sent"
says "$work/out" "10.66.1.11	CAM_B	ok"
run 4 set 10.66.1.10 10.66.1.13 umd.1.text=Cam1 --json
says "$work/out" '"result": "differs"'
says "$work/out" '"umd.1.text: sent \"Cam1\", the device reports \"SDI 1\""'
# No answer is worse than other values.
run 3 set 10.66.1.13 10.66.1.20 layout=2 --timeout 500
says "$work/out" "10.66.1.13	Odd	differs"
run 3 show 10.66.1.10 NoSuchName --timeout 500
says "$work/err" "no device named 'NoSuchName' answered"

echo "# backup --all: one file per device, named safely, with the device's identity"
run 0 backup --all "$work/backups" $scan
for f in CAM_A_10.66.1.10.ini CAM_B_10.66.1.11.ini Wall_3_10.66.1.12.ini Odd_10.66.1.13.ini; do
    [ -f "$work/backups/$f" ] || { echo "FAIL: no $f"; ls "$work/backups"; failures=$((failures + 1)); }
done
says "$work/backups/Wall_3_10.66.1.12.ini" "Name=Wall/3"
says "$work/backups/CAM_B_10.66.1.11.ini" "Address=10.66.1.11"

echo "# diff: 0 same, 1 different, 3 silent, 2 bad file"
run 0 diff 10.66.1.11 "$work/backups/CAM_B_10.66.1.11.ini"
run 1 diff 10.66.1.10 "$work/backups/CAM_B_10.66.1.11.ini"
says "$work/out" "layout	quad	input1-left-three-right"
run 1 diff 10.66.1.10 10.66.1.11 "$work/backups/CAM_B_10.66.1.11.ini" --json
says "$work/out" '"key": "layout"'
run 3 diff 10.66.1.20 "$work/backups/CAM_B_10.66.1.11.ini" --timeout 500
printf '[Page_Scale]\nOutput_Layouts=99\n' >"$work/bad.ini"
run 2 diff 10.66.1.10 "$work/bad.ini"

echo "# apply: only what differs; few one by one, many as one record; --dry-run sends nothing"
before=$(commands 10.66.1.10)
run 1 apply "$work/backups/CAM_B_10.66.1.11.ini" 10.66.1.10 --dry-run
says "$work/out" "would set layout=input1-left-three-right"
[ "$(commands 10.66.1.10)" = "$before" ] || { echo "FAIL: --dry-run sent a command"; failures=$((failures + 1)); }
run 0 apply "$work/backups/CAM_B_10.66.1.11.ini" 10.66.1.10
says "$work/out" "1 setting differed: sent one by one"
[ "$(commands 10.66.1.10)" = "$((before + 1))" ] || { echo "FAIL: apply sent more than the one change"; failures=$((failures + 1)); }
run 0 apply "$work/backups/CAM_B_10.66.1.11.ini" 10.66.1.10
says "$work/out" "nothing to send"
run 0 defaults 10.66.1.12
run 0 apply "$work/backups/CAM_A_10.66.1.10.ini" 10.66.1.12 --no-verify
run 0 apply "$work/backups/CAM_B_10.66.1.11.ini" --all --yes --address 10.66.1.10 --address 10.66.1.11 --address 10.66.1.12 $scan
says "$work/out" "10.66.1.11	CAM_B	ok	nothing to send"
run 4 apply "$work/backups/CAM_B_10.66.1.11.ini" 10.66.1.13
says "$work/err" "layout: sent input1-left-three-right, the device reports quad"
# Many differences: one record.
sed -e 's/^Output_Format=.*/Output_Format=3/' -e 's/^Border_Color=.*/Border_Color=2/' \
    -e 's/^Umd_Enable_Line_[1-4]=.*/Umd_Enable_Line_1=0/' "$work/backups/CAM_B_10.66.1.11.ini" >"$work/many.ini"
for n in 1 2 3 4; do sed -i "s/^Input_Text_Color_Line_$n=.*/Input_Text_Color_Line_$n=3/" "$work/many.ini"; done
for n in 1 2 3 4; do sed -i "s/^Umd_Text_Color_Line_$n=.*/Umd_Text_Color_Line_$n=2/" "$work/many.ini"; done
run 0 apply "$work/many.ini" 10.66.1.11
says "$work/out" "sent as one whole-settings record"
says "$work/sim-10.66.1.11.log" "whole settings record"
run 0 diff 10.66.1.11 "$work/many.ini"

echo "# restore and defaults on several devices"
run 0 restore 10.66.1.10 10.66.1.11 "$work/backups/Wall_3_10.66.1.12.ini"
run 0 defaults 10.66.1.10 10.66.1.11
run 0 set 10.66.1.10 name=CAM_A1
run 0 preset 10.66.1.10 CAM_B save 2 $scan
says "$work/sim-10.66.1.11.log" "save to preset 2"

echo "# check: one line for a monitoring system"
run 0 check 10.66.1.10 10.66.1.11
says "$work/out" "QX7316 OK - 2 devices answer"
run 1 check 10.66.1.10 10.66.1.12 --file "$work/backups/CAM_A_10.66.1.10.ini"
says "$work/out" "QX7316 WARNING - 10.66.1.10 (CAM_A1) differs in umd.1.text; 10.66.1.12 (Wall/3) differs in layout"
run 2 check 10.66.1.10 10.66.1.20 --timeout 500
says "$work/out" "QX7316 CRITICAL - not answering: 10.66.1.20"
run 3 check 10.66.1.10 --file "$work/bad.ini"
says "$work/out" "QX7316 UNKNOWN"

fi

if wants watch; then
echo "# watch: not answering, answering again, and what changed meanwhile"
set +e
"$ctl" watch 10.66.1.12 10.66.1.20 --interval 0.5 --count 8 --timeout 300 >"$work/watch" 2>&1 & watcher=$!
sleep 1
kill "$wall3" # by its own id: the other groups run copies of it
sleep 1.2
start_sim 10.66.1.12 --name Wall4
wait "$watcher"; got=$?
set -e
[ "$got" -eq 0 ] || { echo "FAIL: watch exit $got"; failures=$((failures + 1)); }
says "$work/watch" "10.66.1.12	Wall/3	answering"
says "$work/watch" "10.66.1.20		not answering"
says "$work/watch" "10.66.1.12	Wall/3	not answering"
says "$work/watch" "answering again"
says "$work/watch" 'name: "Wall/3" -> "Wall4"'
lacks "$work/watch" "10.66.1.20		answering"
# Ctrl-C ends it with exit 0.
"$ctl" watch 10.66.1.10 --json >"$work/watch" 2>&1 & watcher=$!
sleep 1
kill -INT "$watcher"
set +e; wait "$watcher"; got=$?; set -e
[ "$got" -eq 0 ] || { echo "FAIL: watch after Ctrl-C exit $got"; failures=$((failures + 1)); }
says "$work/watch" '"event":"answering"'

fi

if wants json; then
# The file the table applies and restores: a device's own backup.
[ -f "$work/backups/CAM_B_10.66.1.11.ini" ] || { mkdir -p "$work/backups"; run 0 backup 10.66.1.11 "$work/backups/CAM_B_10.66.1.11.ini"; }
echo "# --json: every device named has its object, in order; the silent one has result no-answer and nothing read"
# every_device FILE WHAT: FILE's objects (an array, or one per line) are those of 10.66.1.11, 10.66.1.14 and
# 10.66.1.10 in that order; only 10.66.1.14 has no-answer, with a null name and nothing read.
every_device() {
    if jq -e -s '(if length == 1 and (.[0] | type) == "array" then .[0] else . end) as $o
            | [$o[].address] == ["10.66.1.11", "10.66.1.14", "10.66.1.10"]
            and [$o[] | select(.result == "no-answer") | .address] == ["10.66.1.14"]
            and $o[1].name == null
            and ($o[1] | keys) - ["address", "name", "result", "exit", "notes", "problems", "answered", "event",
                                  "time"] == []' "$1" >/dev/null; then
        echo "ok: $2 --json has every device's object"
    else echo "FAIL: $2 --json:"; cat "$1"; failures=$((failures + 1)); fi
}
if command -v jq >/dev/null; then
    devs="10.66.1.11 10.66.1.14 10.66.1.10"
    ref="$work/backups/CAM_B_10.66.1.11.ini"
    while read -r want args; do
        # shellcheck disable=SC2086 # the words of the table's line
        run "$want" ${args//DEVS/$devs} --json --timeout 500
        every_device "$work/out" "${args%% *}"
    done <<TABLE
3 show DEVS
3 inventory DEVS
3 diff DEVS $ref
3 backup DEVS $work/json-backups
3 apply $ref DEVS --dry-run
3 apply $ref DEVS
3 set DEVS umd.2.text=J
3 restore DEVS $ref
3 preset DEVS save 1
3 defaults DEVS
0 watch DEVS --count 1
TABLE
    # Humans still read the silent device's line.
    run 3 show $devs --json --timeout 500
    says "$work/err" "no answer from 10.66.1.14 within 500 ms"
else
    echo "no jq: JSON table skipped"
fi

echo "# a fleet of three in one simulator: found, read and changed as three devices"
nsenter -t "$devices" -n "$sim" --devices 3 --bind 10.66.1.30 --name Truck >"$work/fleet.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    [ "$(grep -c "listening on" "$work/fleet.log")" -eq 3 ] && break
    sleep 0.1
done
run 0 inventory --all --csv $scan
for n in 1 2 3; do says "$work/out" "Truck_0$n,10.66.1.3$((n - 1)),Ver 1.2.3.4"; done
run 0 backup 10.66.1.30 10.66.1.31 10.66.1.32 "$work/trucks"
run 0 set Truck_02 layout=input2-full $scan
run 1 diff 10.66.1.30 10.66.1.31 10.66.1.32 "$work/trucks/Truck_01_10.66.1.30.ini"
[ "$(cat "$work/out")" = "10.66.1.31	layout	input2-full	quad" ] || { echo "FAIL: only Truck_02 differs"; cat "$work/out"; failures=$((failures + 1)); }
[ "$(ls "$work/trucks" | wc -l)" -eq 3 ] || { echo "FAIL: three backups expected"; ls "$work/trucks"; failures=$((failures + 1)); }
says "$work/fleet.log" "Truck_02: layout mode 14"
# A device picks its own name: a spreadsheet must not run it, a folder must keep it.
run 0 set 10.66.1.32 'name==1+1'
run 0 inventory 10.66.1.32 --csv
says "$work/out" "'=1+1,10.66.1.32,"
run 0 backup 10.66.1.32 "$work/trucks"
says "$work/out" "$work/trucks/_1_1_10.66.1.32.ini"

fi

if [ -n "$capture_pid" ]; then
    echo "# the dissector decodes every frame qx7316ctl sent"
    sleep 0.5
    kill -TERM "$capture_pid"; wait "$capture_pid" 2>/dev/null || true
    decode() { timeout 120 tshark -n -r "$work/capture.pcapng" -X lua_script:"$lua" "$@" 2>>"$work/decode.err"; }
    decode -V >"$work/decoded.txt"
    if grep -qiE "lua error|malformed packet|dissector bug" "$work/decoded.txt" "$work/decode.err"; then
        echo "FAIL: the dissector stumbled"; grep -iE "lua error|malformed|dissector bug" "$work/decoded.txt" "$work/decode.err" | head
        failures=$((failures + 1))
    fi
    # One pass over the capture per question: tshark takes long to start.
    filter='(udp && !qx7316) || qx7316.checksum.bad || qx7316.terminator.bad || qx7316.truncated.expert || qx7316.junk'
    [ -z "$(decode -Y "$filter")" ] && echo "ok: no packet matches $filter" \
        || { echo "FAIL: packets match $filter"; failures=$((failures + 1)); }
    # Each kind of frame the calls above sent.
    decode -Y "qx7316 && ip.src == 10.66.1.1" -T fields -e qx7316.code | tr ',' '\n' >"$work/codes.txt"
    for code in 0x90 0x91 0x94 0x99 0xa3 0xa6; do
        grep -qiE "^0x0*${code#0x}$" "$work/codes.txt" && echo "ok: command $code decoded" \
            || { echo "FAIL: no command $code decoded"; sort -u "$work/codes.txt"; failures=$((failures + 1)); }
    done
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
