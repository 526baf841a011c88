#!/usr/bin/env bash
# Installs what is missing, builds Kavrin and runs every test twice: in the
# normal build and in a build with AddressSanitizer + UndefinedBehaviorSanitizer
# (leak checking on). Between the two it builds Kavrin for Windows and checks it
# under Wine against the Linux build (tests/windows/run-windows-checks.sh);
# KAVRIN_WINDOWS=0 skips that part; then builds it for the web and checks it in
# headless Chromium against the Linux build (tests/web/run-web-checks.sh);
# KAVRIN_WEB=0 skips that part. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh test
source scripts/builds.sh

build_normal
ctest --test-dir build --output-on-failure -j2

if [ "${KAVRIN_WINDOWS:-1}" != 0 ]; then
  tests/windows/run-windows-checks.sh build/kavrin
fi

if [ "${KAVRIN_WEB:-1}" != 0 ]; then
  scripts/ensure-packages.sh web
  tests/web/run-web-checks.sh build/kavrin
fi

build_sanitized
sanitizer_environment
ctest --test-dir build-asan --output-on-failure -j2
