#!/usr/bin/env bash
# Builds Kavrin for the web with Debian's emscripten, into build-web/kavrin-VERSION-web/ (a
# static server's files: index.html, page.js, the manifest, its icons and the service worker,
# kavrin.js, kavrin.wasm, IPAGothic, LICENSE.txt and licenses/) and
# build-web/kavrin-VERSION-web.zip of that folder:
#   scripts/build-web.sh [--with-tests]
# --with-tests also builds the unit tests that run under node (build-web/tests/kavrin_web_unit_tests.js).
# Installs what is missing (as root), builds the web libraries from Debian's sources once into
# a cache outside the checkout (scripts/web-deps.sh says where and when), then Kavrin.
# scripts/serve-web.sh serves the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
targets=(kavrin)
if [ "${1:-}" = --with-tests ]; then
  tests=ON
  targets+=(kavrin_web_unit_tests)
fi
scripts/ensure-packages.sh web
deps=$(scripts/web-deps.sh)

# emcc's JavaScript tools load modules from Debian's node folder; CMake's run checks run under
# node with its fetch() off (scripts/web-deps.sh says why).
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
emulator="$(command -v node);--no-experimental-fetch"

# A build folder configured against other libraries keeps their paths in its cache.
cache=build-web/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qxF "KAVRIN_WEB_DEPS:PATH=$deps" "$cache"; then
  rm "$cache"
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -G Ninja -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" -DKAVRIN_WEB_DEPS:PATH="$deps" \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DKAVRIN_TESTS=$tests -DKAVRIN_BENCH=OFF >/dev/null
cmake --build build-web -j2 --target "${targets[@]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
python3 scripts/pack-web.py build-web "$version"
