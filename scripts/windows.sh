#!/usr/bin/env bash
# The Windows version: cross-builds the three programs for 64-bit Windows
# with Debian's MinGW-w64 against a static Qt 5.15 built from Debian's own
# qtbase source package, packs them into an NSIS installer, and tests both
# under Debian's Wine inside network namespaces of their own.
#
#   bash scripts/windows.sh [all|qt|build|package|test]     (default: all)
#
# The static Qt is cached outside the tree, keyed by the Qt version and the
# configure options (QX_QT_CACHE, default /var/cache/qx7316), so only the
# first run on a machine builds it. The Linux build (BUILD_DIR, default
# build/) must exist for the tests: its simulator plays the device.
set -euo pipefail
QX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$QX_ROOT/scripts/deps.sh"

WIN_BUILD_DIR="${WIN_BUILD_DIR:-$QX_ROOT/build-win}"
BUILD_DIR="${BUILD_DIR:-$QX_ROOT/build}"
QX_QT_CACHE="${QX_QT_CACHE:-/var/cache/qx7316}"
TRIPLET=x86_64-w64-mingw32

# Static Qt: only what the tool uses, no TLS (Debian has no MinGW OpenSSL
# and the tool needs none), Qt's own copies of the image, font and regex
# libraries. Debian's source has no tablet library, hence no tablet events.
QT_CONFIGURE_OPTIONS=(
    -opensource -confirm-license -release -static -static-runtime
    -xplatform win32-g++ -device-option CROSS_COMPILE=$TRIPLET-
    -nomake examples -nomake tests -no-opengl -no-dbus -no-openssl
    -no-sql-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql -no-sql-db2
    -no-sql-ibase -no-sql-oci -no-sql-tds -no-sql-sqlite2
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz
    -no-feature-tabletevent
)
# The parts of qtbase that are built (their make targets in src/, which
# bring the host tools and bundled libraries they need) and the plugins
# linked into the programs.
QT_TARGETS=(sub-corelib-make_first sub-network-make_first sub-gui-make_first sub-widgets-make_first
            sub-testlib-make_first sub-platformsupport-make_first sub-winmain-make_first)
QT_PLUGINS=(plugins/platforms/windows plugins/styles/windowsvista)

TIMES=()
step() {
    local name="$1" start=$SECONDS cpu0 cpu1
    shift
    cpu0="$(qx_cpu_seconds)"
    echo "--- windows: $name"
    "$@"
    cpu1="$(qx_cpu_seconds)"
    TIMES+=("$(printf '%-34s %5d s wall %6d s CPU' "$name" $((SECONDS - start)) $((cpu1 - cpu0)))")
    echo "--- windows: $name: done in $((SECONDS - start)) s"
}

# CPU seconds used so far by this shell's finished children, from the
# kernel's count for the script's own process ($$): `times` in a command
# substitution would count the subshell's children only, which are none.
qx_cpu_seconds() {
    local stat
    stat="$(cat "/proc/$$/stat")"
    # After "PID (NAME) " the fields start at the third: cutime and cstime,
    # the 16th and 17th, are the 14th and 15th here.
    set -- ${stat##*) }
    echo $(( (${14} + ${15}) / $(getconf CLK_TCK) ))
}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# A deb-src entry for every Debian suite of this machine's own source list,
# made from that list, so apt-get source reaches the same mirror with no
# host name written anywhere in this tree.
add_deb_src() {
    local codename out=/etc/apt/sources.list.d/qx7316-deb-src.sources
    . /etc/os-release
    codename="$VERSION_CODENAME"
    if apt-get indextargets 2>/dev/null | grep -q '^Identifier: Sources$'; then
        return 0
    fi
    {
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -e "$f" ] || continue
            # deb822 stanzas whose suites are this release's
            awk -v rel="$codename" '
                function flush() {
                    if (stanza != "" && types ~ /(^| )deb( |$)/ && suites) print stanza "\n"
                    stanza = ""; types = ""; suites = 0
                }
                /^[[:space:]]*$/ { flush(); next }
                /^Types:/ { types = $0; sub(/^Types:[[:space:]]*/, "", types)
                            stanza = stanza (stanza == "" ? "" : "\n") "Types: deb-src"; next }
                /^Suites:/ { for (i = 2; i <= NF; i++) if ($i ~ "^" rel "(-|$)") suites = 1 }
                { stanza = stanza (stanza == "" ? "" : "\n") $0 }
                END { flush() }' "$f"
        done
        # one-line entries of the classic list, as deb822 stanzas
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -e "$f" ] || continue
            awk -v rel="$codename" '
                $1 == "deb" {
                    i = 2; opts = ""
                    if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
                    if ($(i + 1) !~ "^" rel "(-|$)") next
                    comps = ""; for (j = i + 2; j <= NF; j++) comps = comps " " $j
                    print "Types: deb-src\nURIs: " $i "\nSuites: " $(i + 1) "\nComponents:" comps
                    if (opts ~ /signed-by=/) { match(opts, /signed-by=[^] ]*/); print "Signed-By: " substr(opts, RSTART + 10, RLENGTH - 10) }
                    print ""
                }' "$f"
        done
    } | as_root tee "$out.new" >/dev/null
    if [ ! -s "$out.new" ]; then
        as_root rm -f "$out.new"
        echo "No Debian suite in this machine's source list to take a deb-src entry from" >&2
        return 1
    fi
    as_root mv "$out.new" "$out"
    as_root apt-get update -qq
}

install_packages() { qx_install_missing "${QX_WINDOWS_PACKAGES[@]}"; }

# The Qt version comes from Debian's Qt 5 development package, so the
# static Qt is the very Qt the Linux build uses, with the same patches.
qt_version() { dpkg-query -W -f='${Version}' qtbase5-dev; }

qt_prefix() {
    local key
    key="$( { qt_version; printf '%s\n' "${QT_CONFIGURE_OPTIONS[@]}" "${QT_TARGETS[@]}" "${QT_PLUGINS[@]}";
              $TRIPLET-g++-posix -dumpfullversion; } | sha256sum | cut -c1-12)"
    echo "$QX_QT_CACHE/qt-$(qt_version | tr -c 'A-Za-z0-9.+\n' '_')-$key"
}

# Builds the static Qt unless the cache has it. Runs niced: the machine is
# often shared.
build_qt() {
    local prefix work version src
    prefix="$(qt_prefix)"
    if [ -f "$prefix/.complete" ]; then
        echo "static Qt cached in $prefix"
        return 0
    fi
    version="$(qt_version)"
    add_deb_src
    work="$(mktemp -d /var/tmp/qx7316-qtbase.XXXXXX)"
    echo "building static Qt $version in $work (log: $work/build.log), installing to $prefix"
    # apt-get source unpacks and applies Debian's patches (dpkg-source).
    (cd "$work" && apt-get source -qq "qtbase-opensource-src=$version" >/dev/null 2>&1)
    src="$(find "$work" -maxdepth 1 -type d -name 'qtbase-opensource-src-*' | head -1)"
    as_root mkdir -p "$QX_QT_CACHE"
    rm -rf "$prefix"
    mkdir -p "$work/build"
    # Each step stops the build on failure: set -e does not reach into a
    # subshell whose status is tested.
    local slow=(nice -n 19 ionice -c3)
    if ! (
        cd "$work/build" || exit 1
        "${slow[@]}" "$src/configure" -prefix "$prefix" "${QT_CONFIGURE_OPTIONS[@]}" || exit 1
        # the Makefiles of every part, then only the parts wanted
        "${slow[@]}" make sub-src-qmake_all || exit 1
        "${slow[@]}" make -C src -j"$(nproc)" "${QT_TARGETS[@]}" || exit 1
        for plugin in "${QT_PLUGINS[@]}"; do
            "${slow[@]}" make -C "src/$plugin" -j"$(nproc)" || exit 1
        done
        # Installed part by part: the top-level install would build the rest.
        for part in corelib network gui widgets testlib platformsupport winmain "${QT_PLUGINS[@]}" \
                    tools/moc tools/rcc tools/uic 3rdparty/pcre2 3rdparty/libpng \
                    3rdparty/freetype 3rdparty/harfbuzz-ng 3rdparty/libjpeg platformheaders; do
            if [ -f "src/$part/Makefile" ]; then make -C "src/$part" install || exit 1; fi
        done
        make install_mkspecs || exit 1
        # Qt's CMake files check that qmake is there, though nothing runs it.
        install -D -m 0755 bin/qmake "$prefix/bin/qmake" || exit 1
    ) >"$work/build.log" 2>&1; then
        tail -40 "$work/build.log"
        echo "static Qt build failed; kept in $work"
        return 1
    fi
    touch "$prefix/.complete"
    du -sh "$prefix"
    rm -rf "$work"
}

project_version() { sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' "$QX_ROOT/CMakeLists.txt"; }

# The three programs and the link's unit tests, warnings as errors. The
# build machine's make_images (from the Linux build) draws the icon.
build_windows() {
    qx_build "$BUILD_DIR" -DQX_QT_MAJOR=5 -- make_images
    cmake -S "$QX_ROOT" -B "$WIN_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$QX_ROOT/cmake/mingw-w64-x86_64.cmake" \
          -DCMAKE_PREFIX_PATH="$(qt_prefix)" -DQX_QT_MAJOR=5 -DQX_WERROR=ON \
          -DQX_HOST_MAKE_IMAGES="$BUILD_DIR/tools/make_images" >/dev/null
    cmake --build "$WIN_BUILD_DIR" -j"$(nproc)" --target qx7316_tool qx7316ctl qx7316_sim \
          tst_frame tst_record tst_settings_file tst_address_rules tst_values
    ls -l "$WIN_BUILD_DIR"/app/qx7316_tool.exe "$WIN_BUILD_DIR"/cli/qx7316ctl.exe "$WIN_BUILD_DIR"/sim/qx7316_sim.exe
}

installer_path() { echo "$WIN_BUILD_DIR/qx7316-tool-$(project_version)-win64.exe"; }

package_windows() {
    rm -f "$(installer_path)"
    (cd "$WIN_BUILD_DIR" && cpack -G NSIS >/dev/null)
    ls -l "$(installer_path)"
}

test_windows() {
    qx_build "$BUILD_DIR" -DQX_QT_MAJOR=5 -- qx7316_sim qx7316_tool
    bash "$QX_ROOT/tests/windows/wine_tests.sh" "$WIN_BUILD_DIR" "$BUILD_DIR" "$(installer_path)" "$(project_version)"
}

main() {
    local what="${1:-all}"
    case "$what" in
        qt) step "packages" install_packages; step "static Qt" build_qt ;;
        build) step "cross-build" build_windows ;;
        package) step "installer" package_windows ;;
        test) step "tests under Wine" test_windows ;;
        all)
            step "packages" install_packages
            step "static Qt" build_qt
            step "cross-build" build_windows
            step "installer" package_windows
            step "tests under Wine" test_windows
            ;;
        *) echo "usage: $0 [all|qt|build|package|test]" >&2; exit 2 ;;
    esac
    echo "--- windows: step times"
    printf '%s\n' "${TIMES[@]}"
}

main "$@"
