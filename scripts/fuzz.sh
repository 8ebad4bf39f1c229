#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (in build-fuzz) and runs
# them inside a private network namespace.
#
#   bash scripts/fuzz.sh [SECONDS]   fuzz each target for SECONDS (default 60)
#   bash scripts/fuzz.sh --replay    run every file of fuzz/corpus/ once
#   bash scripts/fuzz.sh --seeds     write the seed corpora anew
#   bash scripts/fuzz.sh --build     build the targets only
#
# A finding fails the script; the input is kept in build-fuzz/artifacts/ and
# printed in hex. Add it to fuzz/corpus/<target>/ so that every replay runs it.
set -euo pipefail
QX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$QX_ROOT/scripts/deps.sh"

FUZZ_BUILD_DIR="${FUZZ_BUILD_DIR:-$QX_ROOT/build-fuzz}"
CORPUS="$QX_ROOT/fuzz/corpus"
TARGETS=(fuzz_extract_frame fuzz_scanner fuzz_workdata fuzz_status_report
         fuzz_settings_record fuzz_settings_file fuzz_simulator fuzz_report_relay)

# Any sanitizer report ends the process with an error. The one leak that is
# suppressed are those of Qt's font and platform plugins (lsan_fuzz.supp).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:print_stacktrace=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$QX_ROOT/tests/sanitizers/lsan_fuzz.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

fuzz_build() {
    cmake -S "$QX_ROOT" -B "$FUZZ_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_CXX_COMPILER=clang++ -DQX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
    nice cmake --build "$FUZZ_BUILD_DIR" -j2 --target fuzz_targets
}

# Runs a command with only loopback for a network (as root); the targets
# also move into a namespace of their own (tests/private_network.cpp).
isolated() {
    if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
        unshare -n bash -c 'ip link set lo up && exec "$@"' isolated "$@"
    else
        "$@"
    fi
}

target_name() { echo "${1#fuzz_}"; }

# Shows what a target found, for the report and for a regression seed.
show_finding() {
    local target="$1" file
    for file in "$FUZZ_BUILD_DIR/artifacts/$target"-*; do
        [ -f "$file" ] || continue
        echo "== $target finding: $file"
        od -An -tx1 -v "$file" | tr -s ' \n' ' ' | fold -w 96
        echo
    done
}

fuzz_replay() {
    local target files failed=0
    for target in "${TARGETS[@]}"; do
        files=("$CORPUS/$(target_name "$target")"/*)
        echo "== replay $target: ${#files[@]} inputs"
        isolated "$FUZZ_BUILD_DIR/fuzz/$target" -runs=1 "${files[@]}" >"$FUZZ_BUILD_DIR/$target.replay.log" 2>&1 \
            || { failed=1; tail -n 60 "$FUZZ_BUILD_DIR/$target.replay.log"; echo "== replay $target FAILED"; }
    done
    return $failed
}

fuzz_run() {
    local seconds="$1" target seeds work failed=0
    mkdir -p "$FUZZ_BUILD_DIR/artifacts"
    for target in "${TARGETS[@]}"; do
        seeds="$CORPUS/$(target_name "$target")"
        work="$FUZZ_BUILD_DIR/corpus/$target"
        mkdir -p "$work"
        echo "== fuzz $target for ${seconds}s"
        # New inputs go to the work folder; the seeds in the tree stay as they are.
        if ! isolated "$FUZZ_BUILD_DIR/fuzz/$target" -max_total_time="$seconds" -timeout=20 \
                -rss_limit_mb=2048 -print_final_stats=1 \
                -artifact_prefix="$FUZZ_BUILD_DIR/artifacts/$target-" \
                "$work" "$seeds" >"$FUZZ_BUILD_DIR/$target.fuzz.log" 2>&1; then
            failed=1
            tail -n 80 "$FUZZ_BUILD_DIR/$target.fuzz.log"
            show_finding "$target"
            echo "== fuzz $target FAILED"
        else
            grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$FUZZ_BUILD_DIR/$target.fuzz.log" || true
        fi
    done
    return $failed
}

fuzz_seeds() {
    isolated "$FUZZ_BUILD_DIR/fuzz/make_seeds" "$CORPUS"
}

main() {
    qx_install_missing
    fuzz_build
    case "${1:-60}" in
        --replay) fuzz_replay ;;
        --seeds) fuzz_seeds ;;
        --build) ;;
        *[!0-9]*) echo "usage: $0 [SECONDS | --replay | --seeds | --build]" >&2; return 2 ;;
        *) fuzz_run "${1:-60}" ;;
    esac
}

main "$@"
