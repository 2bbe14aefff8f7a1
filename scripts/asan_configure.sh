#!/usr/bin/env bash
# Configures build-asan/, the one clang tree behind `make sanitize` and `make fuzz`: the core, its tests and
# the libFuzzer targets, all under AddressSanitizer and UndefinedBehaviorSanitizer, the core instrumented for
# the fuzzer's coverage (the sanitizer runtime stands in for libFuzzer's hooks in the test programs).
# The vptr check is left out: it probes memory through a pipe, so in a test that has used up every file
# descriptor (a letter file that cannot be opened) it reports every virtual call as a fault. ASan still
# catches calls on destroyed objects.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTUK_BUILD_APP=OFF -DTUK_BUILD_BENCH=OFF \
    -DTUK_BUILD_TESTS=ON -DTUK_BUILD_FUZZ=ON -DTUK_WERROR="${WERROR:-OFF}" \
    -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fsanitize=fuzzer-no-link -fno-omit-frame-pointer" \
    >/dev/null
