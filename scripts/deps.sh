#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need, when
# any is missing. Sourced by the run and test scripts.
set -euo pipefail

# clang, its runtime libraries (libFuzzer, sanitizers) and llvm (for
# llvm-symbolizer, which names the frames of a sanitizer's stack) build and
# run the fuzz targets.
QX_PACKAGES=(cmake g++ make qtbase5-dev qtbase5-dev-tools xvfb xauth
             fonts-wqy-microhei iproute2 util-linux tshark nftables
             clang libclang-rt-dev llvm)

qx_install_missing() {
    local missing=()
    for p in "${QX_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        # tshark's package asks whether non-root users may capture; answer
        # "no" beforehand so the install never stops for the question.
        echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo debconf-set-selections
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

qx_build() {
    local dir="$1"
    cmake -S "$QX_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}
