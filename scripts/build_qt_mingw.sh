#!/usr/bin/env bash
# Builds qtbase from Debian's source package as a static Qt for 64-bit Windows (MinGW-w64), for the Windows
# window of `make windows`, into the cache folder (scripts/qt_mingw_paths.sh). Takes 35-45 minutes on two
# cores and about 3 GB of disk while it runs. `make windows-qt` runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/qt_mingw_paths.sh
source scripts/qt_mingw_paths.sh

usage() {
    cat <<EOF
Usage: scripts/build_qt_mingw.sh [--jobs N] [--source-only] [--keep-build] [--force]

Builds qtbase $qt_mingw_version from Debian's source package (apt-get source qt6-base, Debian's patches
applied) for x86_64-w64-mingw32 as a static release build with Widgets, PrintSupport and Test, and installs
it into
  $qt_mingw_prefix
(TUK_CACHE_DIR sets the cache folder; default \${XDG_CACHE_HOME:-\$HOME/.cache}/tuk-spoolmanager).
Adds a deb-src entry for Debian's archive when apt has none (needs root or sudo).

  --jobs N       parallel build jobs (default: \$JOBS, else the number of processors)
  --source-only  fetch and prepare the source, then stop before configuring
  --keep-build   keep the source and build tree after installing (removed by default)
  --force        build even when the cache already holds a complete Qt
  -h, --help     this text
EOF
}

jobs=${JOBS:-$(nproc)}
source_only=0
keep_build=0
force=0
while [[ $# -gt 0 ]]; do
    case $1 in
    --jobs)
        [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || {
            echo "build_qt_mingw: --jobs needs a positive number" >&2
            exit 2
        }
        jobs=$2
        shift 2
        ;;
    --source-only) source_only=1 && shift ;;
    --keep-build) keep_build=1 && shift ;;
    --force) force=1 && shift ;;
    -h | --help) usage && exit 0 ;;
    *)
        echo "build_qt_mingw: unknown argument $1" >&2
        usage >&2
        exit 2
        ;;
    esac
done

say() { echo "build_qt_mingw: $*"; }
fail() {
    echo "build_qt_mingw: $*" >&2
    exit 1
}

if [[ -f "$qt_mingw_stamp" && $force -eq 0 && $source_only -eq 0 ]]; then
    say "$qt_mingw_prefix is complete ($(head -n 1 "$qt_mingw_stamp")); --force builds it again"
    exit 0
fi

# ---- checks: everything the build needs, named at once ----
missing=()
for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres cmake ninja \
    perl dpkg-source apt-get; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -f /usr/x86_64-w64-mingw32/lib/libz.a ]] || missing+=("/usr/x86_64-w64-mingw32/lib/libz.a")
[[ -x /usr/lib/qt6/libexec/moc ]] || missing+=("/usr/lib/qt6/libexec/moc")
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
[[ -f $host_cmake_dir/Qt6HostInfo/Qt6HostInfoConfig.cmake ]] || missing+=("$host_cmake_dir/Qt6HostInfo")
if [[ ${#missing[@]} -gt 0 ]]; then
    fail "missing ${missing[*]}: run scripts/setup.sh windows-qt (or make windows-qt)"
fi
# The host Qt's tools (moc, rcc, uic) must be of the version built.
deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
upstream=${deb_version%%+*}
upstream=${upstream%%-*}
[[ "$upstream" == "$qt_mingw_version" ]] ||
    fail "the host Qt (qt6-base-dev) is ${deb_version:-not installed}, Qt $qt_mingw_version is needed"
mkdir -p "$qt_mingw_cache"
free_kb=$(df --output=avail -k "$qt_mingw_cache" | tail -n 1)
((free_kb > 4 * 1024 * 1024)) || fail "$qt_mingw_cache has $((free_kb / 1024)) MB free, the build needs 4 GB"

# ---- the source: Debian's qt6-base of the host's version, Debian's patches applied ----
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -qxF "Version: $deb_version"; then
    # shellcheck source=/dev/null
    . /etc/os-release
    list=/etc/apt/sources.list.d/tuk-debian-src.sources
    root_cmd=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || fail "adding $list needs root or sudo"
        root_cmd=(sudo)
    fi
    say "apt has no source of qt6-base $deb_version: adding $list for Debian $VERSION_CODENAME"
    "${root_cmd[@]}" tee "$list" >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $VERSION_CODENAME-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${root_cmd[@]}" apt-get update -qq
fi
work=$qt_mingw_cache/qt6-mingw-build
mkdir -p "$work/download"
start=$SECONDS
# Downloads kept from an earlier run are not fetched again; the unpacked tree is always fresh.
(cd "$work/download" && rm -rf qt6-base-*/ && apt-get source -qq --only-source "qt6-base=$deb_version" >/dev/null)
src=$(find "$work/download" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[[ -n "$src" && -x "$src/configure" ]] || fail "apt-get source qt6-base=$deb_version gave no source tree"
say "source of qt6-base $deb_version in $src ($((SECONDS - start)) s)"

# With direct2d off and directwrite3 on, 6.4.2's Windows platform plugin refers to the DirectWrite font
# database that QtGui then leaves out, and the final link fails: its two guards also require direct2d.
plugin=$src/src/plugins/platforms/windows/qwindowsintegration.cpp
guards=$(grep -c '^#if QT_CONFIG(directwrite3)$' "$plugin" || true)
[[ "$guards" -eq 2 ]] || fail "expected 2 directwrite3 guards in $plugin, found $guards"
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$plugin"
say "fixed the DirectWrite guards of $(basename "$plugin")"

toolchain=$work/mingw-w64-posix.cmake
cat >"$toolchain" <<'EOF'
# qtbase for 64-bit Windows with Debian's mingw-w64 (POSIX threads), written by scripts/build_qt_mingw.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)
EOF
if [[ $source_only -eq 1 ]]; then
    say "source ready; the toolchain file is $toolchain (--source-only: not configured)"
    exit 0
fi

# ---- configure, build, install ----
build=$work/build
rm -rf "$build"
mkdir -p "$build"
cd "$build"
say "configuring into $build"
"$src/configure" -prefix "$qt_mingw_prefix" -release -static -xplatform win32-g++ -qt-host-path /usr \
    -nomake tests -nomake examples -no-opengl -no-feature-vulkan -no-feature-tabletevent -no-dbus -no-icu \
    -no-fontconfig -system-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
    -qt-doubleconversion -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent \
    -no-feature-androiddeployqt -no-feature-direct2d \
    -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" >configure.log 2>&1 ||
    {
        tail -n 40 configure.log >&2
        fail "configure failed: $build/configure.log"
    }
say "building with $jobs jobs (log: $build/build.log)"
cmake --build . --parallel "$jobs" >build.log 2>&1 || {
    tail -n 40 build.log >&2
    fail "the build failed: $build/build.log"
}
rm -rf "$qt_mingw_prefix"
cmake --install . >install.log 2>&1 || {
    tail -n 20 install.log >&2
    fail "installing failed: $build/install.log"
}
echo "qtbase $deb_version built by scripts/build_qt_mingw.sh on $(date -u +%Y-%m-%d)" >"$qt_mingw_stamp"
cd /
[[ $keep_build -eq 1 ]] || rm -rf "$work"
say "Qt installed in $qt_mingw_prefix in $(((SECONDS - start) / 60)) min"
