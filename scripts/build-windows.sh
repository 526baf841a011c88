#!/usr/bin/env bash
# Cross-builds Kavrin for 64-bit Windows on Debian, into build-windows/kavrin.exe, and packs
# build-windows/kavrin-VERSION-windows-x64.zip (scripts/pack-windows-zip.py says what it holds):
#   scripts/build-windows.sh
# Installs what is missing (as root), builds the Windows libraries from Debian's sources once
# into a cache outside the checkout (scripts/windows-deps.sh says where and when), then
# Kavrin with Debian's mingw-w64 through cmake/mingw-w64.cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh windows
deps=$(scripts/windows-deps.sh)

# A build folder configured against other libraries keeps their paths in its cache.
cache=build-windows/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qxF "KAVRIN_WINDOWS_DEPS:PATH=$deps" "$cache"; then
  rm "$cache"
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -G Ninja -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DKAVRIN_WINDOWS_DEPS:PATH="$deps" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DKAVRIN_TESTS=ON -DKAVRIN_BENCH=OFF >/dev/null
# The program; the unit tests for Windows (kavrin_windows_unit_tests) are built by the checks
# that run them (tests/windows/run-windows-checks.sh).
cmake --build build-windows -j2 --target kavrin
# The face the program looks for beside itself first, so that build-windows/kavrin.exe runs
# where it was built, as it does from the zip.
cp /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf build-windows/ipag.ttf

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
python3 scripts/pack-windows-zip.py build-windows "$version"
