#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool against a simulated
# device on 127.0.0.2. Without a display it runs under Xvfb, saves a
# screenshot of the window talking to the device, and says where it is.
set -euo pipefail
QX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$QX_ROOT/scripts/deps.sh"

BUILD_DIR="${BUILD_DIR:-$QX_ROOT/build}"
qx_install_missing
# Only what runs here: the tool (its --demo holds the device) and the simulator.
qx_build "$BUILD_DIR" -- qx7316_tool qx7316_sim
tool="$BUILD_DIR/app/qx7316_tool"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$tool" --demo "$@"
fi

shot="$BUILD_DIR/qx7316_demo.png"
echo "No display found: running under Xvfb and saving a screenshot."
timeout 60 xvfb-run -a -s "-screen 0 1280x720x24" "$tool" --demo --screenshot "$shot" "$@"
echo "Open $shot to see the tool showing the simulated device."
