#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs each one over its seed corpus, then for FUZZ_SECONDS more (default 60).
# Inputs the fuzzer finds go to build-asan/corpus/, crashes to build-asan/artifacts/; the repository's
# seeds are only read. FUZZ_TARGETS limits the run to some targets.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
targets=(${FUZZ_TARGETS:-load compose rich_text truetype jpeg ini pdf_reader})

scripts/asan_configure.sh
cmake --build build-asan -j "$jobs" --target "${targets[@]/#/fuzz_}"

# Seeds that already live in the repository as shipped data are read from there.
extra_seeds() {
    case $1 in
    truetype) echo data/__font ;;
    jpeg) echo data/__img ;;
    esac
}

export TMPDIR=$PWD/build-asan/tmp
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p build-asan/artifacts "$TMPDIR"
failed=()
for t in "${targets[@]}"; do
    work=build-asan/corpus/$t
    mkdir -p "$work"
    echo "== fuzz_$t: seeds, then ${seconds} s"
    # shellcheck disable=SC2046
    if ! build-asan/bin/fuzz_$t "$work" fuzz/corpus/$t $(extra_seeds "$t") -max_total_time="$seconds" \
        -timeout=30 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix=build-asan/artifacts/$t- 2>build-asan/fuzz_$t.log; then
        tail -n 60 build-asan/fuzz_$t.log
        failed+=("$t")
    fi
    grep -E '^stat::number_of_executed_units|^Done' build-asan/fuzz_$t.log || true
    rm -rf "${TMPDIR:?}"/tuk-fuzz-*
done
if ((${#failed[@]})); then
    echo "fuzzing found a fault in: ${failed[*]} (inputs in build-asan/artifacts/)" >&2
    exit 1
fi
echo "fuzzing: no fault in ${targets[*]}"
