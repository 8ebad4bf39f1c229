#!/usr/bin/env bash
# Builds and runs the benchmarks of bench/ (Google Benchmark; Debian package
# libbenchmark-dev) and prints each figure with its floor and its goal.
#   bash scripts/bench.sh [BUILD_DIR] [RUNS]
# Everything runs offscreen inside a private network namespace with only
# loopback up (root needed for unshare -n), so no datagram leaves the host.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-10}"
[ "$runs" -ge 1 ] && [ "$runs" -le 100 ] || { echo "RUNS must be 1..100"; exit 2; }

bench="$build/bench"
if [ "${QX_BENCH_INSIDE:-}" != 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" -j2 --target ui_bench start_tool start_bare
    [ -x "$bench/ui_bench" ] || { echo "ui_bench was not built: is libbenchmark-dev installed?"; exit 1; }
    exec unshare -n env QX_BENCH_INSIDE=1 bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$build" "$runs"
fi
export QT_QPA_PLATFORM=offscreen
unset QT_LOGGING_RULES # ui_bench sets its own rules; it times sends by their log line

verdict() { # value goal: "goal met" when value <= goal
    awk -v v="$1" -v g="$2" 'BEGIN { print (v <= g) ? "goal met" : "goal MISSED" }'
}

# --- link and window costs ----------------------------------------------------
csv="$(mktemp)"
trap 'rm -f "$csv"' EXIT
"$bench/ui_bench" --benchmark_format=csv --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true >"$csv" 2>/dev/null
# The median of the repetitions, in microseconds.
us() {
    awk -F, -v name="\"$1_median\"" '$1 == name {
        t = $3; u = $5;
        if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1e6;
        printf "%.3f", t }' "$csv"
}
echo "== link and window (median of 3 runs, microseconds)"
printf '%-34s %10s\n' "frame build" "$(us BM_FrameBuild)" "frame extract (status report)" "$(us BM_FrameExtract)" \
    "report decode" "$(us BM_ReportDecode)"
changing="$(us BM_ReportApplyChanging)"
unchanged="$(us BM_ReportApplyUnchanged)"
wire="$(us BM_BorderColorToWire/manual_time)"
slot="$(us BM_BorderColorWholeSlot/manual_time)"
bare="$(us BM_BareWriteDatagram)"
printf '%-34s %10s   goal <= 1000   %s\n' "report applied, every value new" "$changing" "$(verdict "$changing" 1000)"
printf '%-34s %10s   goal <= 50     %s\n' "report applied, nothing new" "$unchanged" "$(verdict "$unchanged" 50)"
printf '%-34s %10s   goal <= 100    %s  (floor: bare writeDatagram %s, %sx)\n' \
    "border colour change to the wire" "$wire" "$(verdict "$wire" 100)" "$bare" \
    "$(awk -v a="$wire" -v b="$bare" 'BEGIN { printf "%.1f", a / b }')"
printf '%-34s %10s   (the whole slot, the preview'"'"'s new border included)\n' "border colour change, whole slot" "$slot"
# The read-back pause is 300 ms; the goal is the pause plus 20 ms.
confirmed="$(us BM_ChangeConfirmed/iterations:20/manual_time)"
printf '%-34s %10s   goal <= 320000 %s  (a change until the device'"'"'s confirming report is applied)\n' \
    "change confirmed by the device" "$confirmed" "$(verdict "$confirmed" 320000)"

# --- start-up -------------------------------------------------------------------
# Each program prints first_paint_ms=... maxrss_kib=...; the median of RUNS.
median_of() { # program field
    for _ in $(seq "$runs"); do "$1" 2>/dev/null; done | sed -n "s/.*$2=\([0-9.]*\).*/\1/p" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo
echo "== start to first paint, offscreen (median of $runs runs)"
tool_ms="$(median_of "$bench/start_tool" first_paint_ms)"
bare_ms="$(median_of "$bench/start_bare" first_paint_ms)"
tool_kib="$(median_of "$bench/start_tool" maxrss_kib)"
bare_kib="$(median_of "$bench/start_bare" maxrss_kib)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
r="$(ratio "$tool_ms" "$bare_ms")"
printf '%-34s %8s ms   floor (empty 1120x650 QWidget) %8s ms   %sx   goal <= 1.5x  %s\n' \
    "time" "$tool_ms" "$bare_ms" "$r" "$(verdict "$r" 1.5)"
r="$(ratio "$tool_kib" "$bare_kib")"
printf '%-34s %8s KiB  floor %8s KiB   %sx   goal <= 1.4x  %s\n' \
    "peak memory (ru_maxrss)" "$tool_kib" "$bare_kib" "$r" "$(verdict "$r" 1.4)"

if command -v valgrind >/dev/null; then
    instructions() {
        timeout 300 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
    }
    tool_ir="$(instructions "$bench/start_tool")"
    bare_ir="$(instructions "$bench/start_bare")"
    if [ -n "$tool_ir" ] && [ -n "$bare_ir" ]; then
        r="$(ratio "$tool_ir" "$bare_ir")"
        printf '%-34s %8s M    floor %8s M     %sx   goal <= 3x    %s\n' "instructions (callgrind)" \
            "$((tool_ir / 1000000))" "$((bare_ir / 1000000))" "$r" "$(verdict "$r" 3)"
    else
        echo "instructions: callgrind gave no count"
    fi
else
    echo "instructions: valgrind is missing, not measured"
fi
