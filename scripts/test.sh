#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The tests run in a
# private network namespace when possible, so that nothing they send can
# leave this machine even by mistake.
set -euo pipefail
QX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$QX_ROOT/scripts/deps.sh"

BUILD_DIR="${BUILD_DIR:-$QX_ROOT/build}"
qx_install_missing
qx_build "$BUILD_DIR"

run_tests='ip link set lo up 2>/dev/null || true; cd "$0" && ctest --output-on-failure'
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
    echo "Running the tests in a private network namespace"
    exec unshare -n bash -c "$run_tests" "$BUILD_DIR"
else
    echo "No private network namespace available (needs root); tests use loopback only"
    exec bash -c "$run_tests" "$BUILD_DIR"
fi
