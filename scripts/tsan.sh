#!/usr/bin/env bash
# Builds Kavrin and its tests with ThreadSanitizer in build-tsan/ and runs the
# tests of following (a reload's file is read on a worker thread while frames
# go on; among them the window playing a sheet rewritten as it plays) and of
# the kit's file watch, one at a time as window tests run. A reported race
# fails the run: kavrin then ends with exit code 66, which the tests see.
#   scripts/tsan.sh [CTEST-REGEX]    default: the following and file watch tests
set -euo pipefail
cd "$(dirname "$0")/.."
tests=${1:-'^(Follow|FollowRead|FollowWindow|FollowRewriteWindow|FileWatch)\.'}

scripts/ensure-packages.sh test
tsan="-fsanitize=thread -fno-omit-frame-pointer"
cmake -G Ninja -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j2
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
# The test of a reload without memory preloads an allocator of its own, with
# which the ThreadSanitizer build did not get through the test within its time
# limit; that test runs in the other builds.
ctest --test-dir build-tsan --output-on-failure -j1 -R "$tests" -E 'ReloadWithoutMemory'
