#!/usr/bin/env bash
# Configures the Windows cross build of `make windows` in BUILD_DIR. With a static Qt for MinGW in the cache
# folder (scripts/qt_mingw_paths.sh), unpacked there from the shared archive when it is at hand, the window
# is built too; without one, the core, the batch program and their tests, as the message says.
# Usage: windows_configure.sh BUILD_DIR (WERROR=ON: warnings fail the build)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/qt_mingw_paths.sh
source scripts/qt_mingw_paths.sh
build=$1
archive=${TUK_QT_ARCHIVE:-../shared/qt6-mingw/qt6-mingw-$qt_mingw_version-static.tar.xz}
archive_sha256=4646802b1267f7c16b98e9996d85a7d9e0cdd8725103d583a522524c6ce813af

say() { echo "windows: $*"; }

if [[ ! -f "$qt_mingw_stamp" && -f "$archive" ]]; then
    if [[ "$(sha256sum "$archive" | cut -d ' ' -f 1)" != "$archive_sha256" ]]; then
        say "$archive is not the expected archive (sha256 $archive_sha256): not used"
    else
        say "unpacking $archive into $qt_mingw_prefix"
        unpack=$qt_mingw_prefix.unpack
        rm -rf "$qt_mingw_prefix" "$unpack"
        mkdir -p "$unpack"
        tar -xJf "$archive" -C "$unpack"
        mv "$unpack/qt6-mingw" "$qt_mingw_prefix"
        rmdir "$unpack"
        echo "qtbase $qt_mingw_version unpacked from $(basename "$archive") (sha256 $archive_sha256)" \
            >"$qt_mingw_stamp"
    fi
fi

args=(-DCMAKE_BUILD_TYPE=Release -DTUK_DEFLATE=zlib -DTUK_BUILD_BENCH=OFF "-DTUK_WERROR=${WERROR:-OFF}")
if [[ -f "$qt_mingw_stamp" ]]; then
    toolchain=$qt_mingw_prefix/lib/cmake/Qt6/qt.toolchain.cmake
    args+=("-DCMAKE_TOOLCHAIN_FILE=$toolchain" "-DQT_CHAINLOAD_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64.cmake"
        -DTUK_BUILD_APP=ON)
    say "building the window too, with the Qt in $qt_mingw_prefix ($(head -n 1 "$qt_mingw_stamp"))"
else
    toolchain=$PWD/cmake/mingw-w64.cmake
    args+=("-DCMAKE_TOOLCHAIN_FILE=$toolchain" -DTUK_BUILD_APP=OFF)
    say "NO WINDOW: no Qt for MinGW, neither the archive $archive nor a Qt built by"
    say "\`make windows-qt\` in $qt_mingw_prefix; building the core, tuk-spoolbatch and tuk-spoolgen only"
fi

# CMake keeps the toolchain a tree was first configured with: a tree made with the other one starts afresh.
if [[ -f "$build/CMakeCache.txt" ]] &&
    ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$build/CMakeCache.txt"; then
    args+=(--fresh)
fi
cmake -S . -B "$build" "${args[@]}" >/dev/null
