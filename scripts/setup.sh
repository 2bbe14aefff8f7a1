#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; silent when all are present.
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-pdf-dev qt6-translations-l10n libgl-dev qtkeychain-qt6-dev
    libdeflate-dev zlib1g-dev libjpeg-dev libcurl4-openssl-dev libidn2-dev libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qpdf poppler-utils mupdf-tools libxml2-utils
    default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java
    libhpdf-dev
    xvfb xauth
    python3-aiosmtpd dovecot-imapd openssl
    libssl-dev libp11-dev softhsm2 opensc libnss3-tools
    clang libclang-rt-14-dev
)
# `scripts/setup.sh windows`: the cross compiler and Wine for `make windows` only; the host Qt's tools and
# Qt's Italian texts for the window; the X server, the keys, the repaint, the screenshot and its PNG converter
# and qpdf for the window's smoke test (scripts/windows_smoke.sh). `windows-qt`: also what building Qt for
# MinGW needs (`make windows-qt`).
if [[ "${1:-}" == windows || "${1:-}" == windows-qt ]]; then
    packages=(
        cmake googletest
        g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
        qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
        wine64
        xvfb xauth xdotool x11-apps netpbm qpdf
    )
    [[ "$1" == windows ]] || packages+=(ninja-build perl dpkg-dev xz-utils)
fi
# `scripts/setup.sh package`: what `make package` needs besides the build.
if [[ "${1:-}" == package ]]; then
    packages=(dpkg-dev file help2man gzip desktop-file-utils qpdf)
fi
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "setup: installing ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
