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

WIN_BUILD_DIR="${WIN_BUILD_DIR:-$QX_ROOT/build-win}"
BUILD_DIR="${BUILD_DIR:-$QX_ROOT/build}"
QX_QT_CACHE="${QX_QT_CACHE:-/var/cache/qx7316}"
TRIPLET=x86_64-w64-mingw32

# What the Windows stage needs besides the Linux build's packages: the
# cross compiler, Wine, NSIS, dpkg-dev for "apt-get source", and what
# qtbase's configure and host tools need (perl, python3, a host g++).
WIN_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine nsis dpkg-dev
              perl python3 make g++ cmake xvfb xauth fonts-wqy-microhei
              iproute2 util-linux imagemagick)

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
# The parts of qtbase that are built and installed, in build order.
QT_PARTS=(corelib network gui widgets testlib platformsupport winmain
          plugins/platforms/windows plugins/styles)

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

# CPU seconds used so far by this shell's finished children.
qx_cpu_seconds() {
    times | awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/);
                           printf "%d\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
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

install_packages() {
    local missing=()
    for p in "${WIN_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# The Qt version comes from Debian's Qt 5 development package, so the
# static Qt is the very Qt the Linux build uses, with the same patches.
qt_version() { dpkg-query -W -f='${Version}' qtbase5-dev; }

qt_prefix() {
    local key
    key="$( { qt_version; printf '%s\n' "${QT_CONFIGURE_OPTIONS[@]}" "${QT_PARTS[@]}";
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
    echo "building static Qt $version in $work, installing to $prefix"
    # apt-get source unpacks and applies Debian's patches (dpkg-source).
    (cd "$work" && apt-get source -qq "qtbase-opensource-src=$version" >/dev/null)
    src="$(find "$work" -maxdepth 1 -type d -name 'qtbase-opensource-src-*' | head -1)"
    as_root mkdir -p "$QX_QT_CACHE"
    rm -rf "$prefix"
    mkdir -p "$work/build"
    (
        cd "$work/build"
        nice -n 19 ionice -c3 "$src/configure" -prefix "$prefix" "${QT_CONFIGURE_OPTIONS[@]}" > "$work/configure.log" 2>&1 \
            || { tail -40 "$work/configure.log"; exit 1; }
        for part in "${QT_PARTS[@]}"; do
            echo "  qtbase: $part"
            # qmake makes the Makefiles of a part when its parent is asked to
            (cd src && nice -n 19 ionice -c3 make -j"$(nproc)" "sub-${part//\//-}-make_first" >>"$work/make.log" 2>&1) \
                || (cd "src/$part" && nice -n 19 ionice -c3 make -j"$(nproc)" >>"$work/make.log" 2>&1) \
                || { tail -40 "$work/make.log"; exit 1; }
        done
        for part in "${QT_PARTS[@]}"; do
            make -C "src/$part" install >>"$work/install.log" 2>&1 || { tail -40 "$work/install.log"; exit 1; }
        done
        # qmake, the host tools, mkspecs and the module files CMake reads
        for part in src/tools/bootstrap src/tools/moc src/tools/rcc src/tools/uic; do
            make -C "$part" install >>"$work/install.log" 2>&1 || { tail -40 "$work/install.log"; exit 1; }
        done
        make install_qmake install_mkspecs >>"$work/install.log" 2>&1 || { tail -40 "$work/install.log"; exit 1; }
    )
    touch "$prefix/.complete"
    du -sh "$prefix"
    rm -rf "$work"
}

main() {
    local what="${1:-all}"
    case "$what" in
        qt) step "packages" install_packages; step "static Qt" build_qt ;;
        *) echo "usage: $0 [all|qt|build|package|test]" >&2; exit 2 ;;
    esac
    echo "--- windows: step times"
    printf '%s\n' "${TIMES[@]}"
}

main "$@"
