#!/usr/bin/env bash
# Runs every benchmark program of the build and prints its figures. The machine may be shared: figures
# are noisy, so compare runs rather than single numbers.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BUILD:-build}/bin
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} # the window benchmark needs no display
shopt -s nullglob
benches=("$bin"/bench_*)
if ((${#benches[@]} == 0)); then
    echo "no benchmark programs in $bin (configure with -DTUK_BUILD_BENCH=ON and build first)" >&2
    exit 1
fi
for bench in "${benches[@]}"; do
    [[ -x "$bench" ]] || continue
    echo "== $(basename "$bench")"
    "$bench"
    echo
done
