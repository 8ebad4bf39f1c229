#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The tests run in a
# private network namespace when possible, so that nothing they send can
# leave this machine even by mistake.
#
# Stages, each stopping the script on any failure or sanitizer finding:
#   1. the normal build (Qt 5) and the whole suite (build/), then the
#      benchmark programs (not in the default build; built to keep them
#      compiling)
#   2. the same against Qt 6 (build-qt6/)
#   3. the .deb from build/, installed with apt-get; the installed tool is
#      run and its desktop entry and AppStream file are validated
#   4. the whole project built with AddressSanitizer and
#      UndefinedBehaviorSanitizer, and the whole suite again (build-asan/)
#   5. every fuzz corpus replayed, then each fuzz target run for 30 s
#      (clang, build-fuzz/, through scripts/fuzz.sh)
#   6. the Windows version (scripts/windows.sh): its packages, the static
#      Qt (built once per machine, then cached), the cross-build
#      (build-win/), the NSIS installer, and the tests under Wine; each step
#      prints its time
# Warnings are errors in the Qt 5, Qt 6 and Windows builds (QX_WERROR).
# QX_QUICK=1 runs stage 1 only; QX_WINDOWS=0 leaves out stage 6.
set -euo pipefail
QX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$QX_ROOT/scripts/deps.sh"

BUILD_DIR="${BUILD_DIR:-$QX_ROOT/build}"
QT6_BUILD_DIR="${QT6_BUILD_DIR:-$QX_ROOT/build-qt6}"
ASAN_BUILD_DIR="${ASAN_BUILD_DIR:-$QX_ROOT/build-asan}"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
TIMES=()

# Runs one stage and notes how long it took.
stage() {
    local name="$1" start=$SECONDS
    shift
    echo "=== $name"
    "$@"
    TIMES+=("$(printf '%-28s %5d s' "$name" $((SECONDS - start)))")
    echo "=== $name: done in $((SECONDS - start)) s"
}

# As root every test runs in a network namespace of its own, so they run side
# by side: most of their time is spent waiting on the device's timers, not
# on the processor. Without root they share loopback and run one at a time.
run_suite() {
    local dir="$1"
    local run_tests='ip link set lo up 2>/dev/null || true; cd "$0" && ctest --output-on-failure -j"$1"'
    if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
        local jobs="${QX_TEST_JOBS:-$(( $(nproc) * 4 ))}"
        echo "Running the tests in private network namespaces, $jobs at a time"
        unshare -n bash -c "$run_tests" "$dir" "$jobs"
    else
        echo "No private network namespace available (needs root); tests use loopback only"
        bash -c "$run_tests" "$dir" 1
    fi
}

build_normal() { qx_build "$BUILD_DIR" -DQX_QT_MAJOR=5 -DQX_WERROR=ON; }

test_normal() { run_suite "$BUILD_DIR"; }

build_benchmarks() { cmake --build "$BUILD_DIR" -j"$(nproc)" --target benchmarks; }

build_qt6() { qx_build "$QT6_BUILD_DIR" -DQX_QT_MAJOR=6 -DQX_WERROR=ON; }

test_qt6() { run_suite "$QT6_BUILD_DIR"; }

# Builds the .deb, installs it as a user would, and checks what it put on
# the system.
package_check() {
    local sudo="" deb shot
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    rm -f "$BUILD_DIR"/qx7316-tool_*.deb
    (cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
    deb="$(ls "$BUILD_DIR"/qx7316-tool_*.deb)"
    dpkg-deb -f "$deb" Package Version Depends Recommends
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
    /usr/bin/qx7316_tool --version
    /usr/bin/qx7316ctl --version
    /usr/bin/qx7316_sim --help >/dev/null
    shot="$(mktemp -d)/x.png"
    # The demo device lives on loopback: a namespace of its own keeps it there.
    $sudo unshare -n bash -c 'ip link set lo up; QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=qx7316.*.debug=false timeout 60 /usr/bin/qx7316_tool --demo --screenshot "$0" >/dev/null' "$shot"
    test -s "$shot"
    echo "screenshot of the installed tool: $shot"
    desktop-file-validate /usr/share/applications/qx7316_tool.desktop
    appstreamcli validate --no-net /usr/share/metainfo/org.qx7316.QuadSplitTool.metainfo.xml
    for size in 48 128 256; do
        test -s "/usr/share/icons/hicolor/${size}x${size}/apps/qx7316_tool.png"
    done
}

build_sanitized() {
    cmake -S "$QX_ROOT" -B "$ASAN_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_CXX_COMPILER=g++ -DQX_SANITIZE=ON >/dev/null
    cmake --build "$ASAN_BUILD_DIR" -j"$(nproc)"
}

# Any report fails the test that made it. The only leak let through is
# Qt's offscreen platform plugin's, at exit (tests/sanitizers/lsan.supp).
test_sanitized() {
    ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:print_stacktrace=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    LSAN_OPTIONS="suppressions=$QX_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0" \
        run_suite "$ASAN_BUILD_DIR"
}

fuzz_build() { bash "$QX_ROOT/scripts/fuzz.sh" --build; }

fuzz_replay() { bash "$QX_ROOT/scripts/fuzz.sh" --replay; }

fuzz_run() { bash "$QX_ROOT/scripts/fuzz.sh" "$FUZZ_SECONDS"; }

windows() { bash "$QX_ROOT/scripts/windows.sh" "$1"; }

main() {
    stage "install missing packages" qx_install_missing
    stage "build" build_normal
    stage "test suite" test_normal
    stage "build benchmarks" build_benchmarks
    if [ "${QX_QUICK:-0}" != 1 ]; then
        stage "build Qt 6" build_qt6
        stage "test suite Qt 6" test_qt6
        stage "package install check" package_check
        stage "build with sanitizers" build_sanitized
        stage "test suite with sanitizers" test_sanitized
        stage "build fuzz targets" fuzz_build
        stage "fuzz corpus replay" fuzz_replay
        stage "fuzz ${FUZZ_SECONDS} s per target" fuzz_run
        if [ "${QX_WINDOWS:-1}" != 0 ]; then
            stage "Windows: packages, static Qt" windows qt
            stage "Windows: cross-build" windows build
            stage "Windows: installer" windows package
            stage "Windows: tests under Wine" windows test
        else
            echo "=== Windows stage left out (QX_WINDOWS=0)"
        fi
    fi
    echo "=== stage times"
    printf '%s\n' "${TIMES[@]}"
}

main "$@"
