#!/usr/bin/env bash
# Installs what is missing, builds Kavrin and runs every test twice: in the
# normal build and in a build with AddressSanitizer + UndefinedBehaviorSanitizer
# (leak checking on). Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh test

cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

cmake -G Ninja -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_SANITIZE=ON -DKAVRIN_BENCH=OFF >/dev/null
cmake --build build-asan -j2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j2
