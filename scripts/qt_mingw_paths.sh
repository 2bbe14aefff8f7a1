# shellcheck shell=bash disable=SC2034
# Where the static Qt for MinGW-w64 lives, for scripts/build_qt_mingw.sh and scripts/windows_configure.sh
# (sourced, not run). TUK_CACHE_DIR overrides the cache folder.
qt_mingw_version=6.4.2
qt_mingw_cache=${TUK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tuk-spoolmanager}
qt_mingw_prefix=$qt_mingw_cache/qt6-mingw-$qt_mingw_version-static
# Written last, when the prefix is complete; it says where the Qt came from.
qt_mingw_stamp=$qt_mingw_prefix/.tuk-complete
