#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need, when
# any is missing. Sourced by the run and test scripts.
set -euo pipefail

# clang, its runtime libraries (libFuzzer, sanitizers) and llvm (for
# llvm-symbolizer, which names the frames of a sanitizer's stack) build and
# run the fuzz targets. qt6-base-dev builds the Qt 6 variant (it brings its
# tools and platform plugins); dpkg-dev, desktop-file-utils and appstream
# build and check the .deb; jq reads qx7316ctl's JSON in the fleet test. The
# Linguist tools (lrelease, lupdate, their CMake files) build the catalogues;
# the translations packages hold Qt's own, so Qt's dialogs speak the language.
QX_PACKAGES=(cmake g++ make qtbase5-dev qtbase5-dev-tools qt6-base-dev xvfb xauth
             fonts-wqy-microhei iproute2 util-linux tshark nftables jq
             clang libclang-rt-dev llvm dpkg-dev desktop-file-utils appstream
             qttools5-dev-tools qttools5-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
             qttranslations5-l10n qt6-translations-l10n)

# The Windows stage (scripts/windows.sh) adds these: Debian's MinGW-w64
# cross compiler, Wine, NSIS, what qtbase's configure and host tools need
# (perl, python3, a host g++), dpkg-dev for "apt-get source", ImageMagick
# for the Windows icon and the pictures' checks, tshark for the frames.
QX_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine nsis dpkg-dev
                     perl python3 make g++ cmake qtbase5-dev xvfb xauth fonts-wqy-microhei
                     iproute2 util-linux imagemagick tshark qttools5-dev-tools)

# qx_install_missing [PACKAGE...]: installs those of the packages (default:
# QX_PACKAGES) that are missing.
qx_install_missing() {
    local missing=() wanted=("$@")
    [ $# -gt 0 ] || wanted=("${QX_PACKAGES[@]}")
    for p in "${wanted[@]}"; do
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

# qx_build DIR [CMAKE_OPTION...] [-- TARGET...]: configures and builds DIR,
# everything or only the targets after "--".
qx_build() {
    local dir="$1" options=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    for t in "$@"; do targets+=(--target "$t"); done
    cmake -S "$QX_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
    cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
