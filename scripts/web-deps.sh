#!/usr/bin/env bash
# Builds the libraries the web build of Kavrin links, with Debian's emscripten, from Debian's
# own source packages of the versions the Linux build uses, and prints the prefix that holds
# them. They are kept outside the checkout, in
#   ${XDG_CACHE_HOME:-$HOME/.cache}/kavrin/web-deps/KEY
# where KEY is drawn from the source versions, the toolchain's packages and this recipe, so
# they are built again only when one of those changes. KEY/versions.txt says what KEY stands for.
#
# Debian's emscripten keeps a frozen cache without its ports (-sUSE_SDL=2 would download), so
# every library is built here. scripts/debian-sources.sh fetches the sources.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
emscripten_cmake=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
jobs=2

# Messages go to the caller's standard error even while a step's output goes to its log.
exec 3>&2
say() { echo "web-deps: $*" >&3; }
# shellcheck source=debian-sources.sh
. "$checkout/scripts/debian-sources.sh"

# The runtime package of each library the Linux build loads; its source package and version
# are the ones built for the web.
linux_libraries=(zlib1g libpng16-16 libjpeg62-turbo libgif7 libwebp7 libdeflate0 libfreetype6
  libsdl2-2.0-0 libsdl2-ttf-2.0-0)
toolchain_packages=(emscripten clang-14 lld-14 llvm-14 binaryen)

installed() { dpkg-query -W -f="\${$2}" "$1"; }
for p in "${linux_libraries[@]}" nlohmann-json3-dev "${toolchain_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    say "$p is not installed (scripts/ensure-packages.sh web installs what is needed)"
    exit 1
  fi
done

versions() {
  local p
  for p in "${linux_libraries[@]}"; do
    echo "source $(installed "$p" source:Package) $(installed "$p" source:Version)"
  done
  echo "header nlohmann-json3-dev $(installed nlohmann-json3-dev Version)"
  for p in "${toolchain_packages[@]}"; do echo "tool $p $(installed "$p" Version)"; done
  echo "recipe $(cat "$0" "$checkout/scripts/debian-sources.sh" | sha256sum | cut -c1-16)"
}

manifest=$(versions)
key=$(sha256sum <<<"$manifest" | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kavrin/web-deps
prefix=$cache/$key
mkdir -p "$cache"

# One builder at a time per KEY; a second one waits and then finds the libraries built.
exec 9>"$cache/$key.lock"
flock 9
if [ -f "$prefix/complete" ]; then
  echo "$prefix"
  exit 0
fi

say "building the web libraries into $prefix (a first build takes several minutes)"
rm -rf "$prefix"
work=$cache/work-$key
rm -rf "$work"
mkdir -p "$prefix" "$work/logs" "$work/src"
echo "$manifest" >"$prefix/versions.txt"

# --- Building ------------------------------------------------------------------------------

export CCACHE_DISABLE=1  # built once per KEY: a compiler cache would only cost space
# emcc's JavaScript tools load modules from Debian's node folder, which another build of node
# does not search by itself.
export NODE_PATH=/usr/share/nodejs
# emcc runs on Debian's python3, whatever python3 comes first on the PATH.
export EMSDK_PYTHON=/usr/bin/python3
# CMake's run checks start the test programs under node. The emulator emcmake would name
# passes a flag that newer node refuses, and node's own fetch() would make the programs try
# to fetch their .wasm as a URL: node is named here, with fetch() off.
emulator="$(command -v node);--no-experimental-fetch"
optimise="-O2 -DNDEBUG"
cmake_web=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$emscripten_cmake"
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_FLAGS_RELEASE="$optimise" -DCMAKE_CXX_FLAGS_RELEASE="$optimise"
  -DBUILD_SHARED_LIBS=OFF)

# cmake_build NAME SOURCE [OPTION...]: configures, builds and installs.
cmake_build() {
  local name=$1 source=$2
  shift 2
  local build=$work/build/$name
  cmake -S "$source" -B "$build" "${cmake_web[@]}" "$@"
  cmake --build "$build" -j$jobs
  cmake --install "$build"
}

build_zlib() {
  # Its own configure and Makefile, the static library alone: Debian's source leaves out the
  # Windows resource file its CMake build names.
  cd "$work/src/zlib"
  CFLAGS="-O3 -DNDEBUG -D_REENTRANT" emconfigure ./configure --static --prefix="$prefix"
  emmake make -j$jobs libz.a
  install -D -m644 libz.a "$prefix/lib/libz.a"
  install -D -m644 -t "$prefix/include" zlib.h zconf.h
}

build_libpng1.6() {
  cmake_build libpng "$work/src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=OFF
}

build_libjpeg-turbo() {
  # WebAssembly has none of the SIMD code libjpeg-turbo carries: its C paths.
  cmake_build libjpeg-turbo "$work/src/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
}

build_giflib() {
  # giflib builds with a plain Makefile: only its library is made.
  make -C "$work/src/giflib" -j$jobs libgif.a CC=emcc AR=emar OFLAGS="-O2"
  install -D -m644 "$work/src/giflib/libgif.a" "$prefix/lib/libgif.a"
  install -D -m644 "$work/src/giflib/gif_lib.h" "$prefix/include/gif_lib.h"
}

build_libdeflate() {
  # libdeflate builds with a plain Makefile: only its static library is made.
  make -C "$work/src/libdeflate" -j$jobs libdeflate.a CC=emcc AR=emar
  install -D -m644 "$work/src/libdeflate/libdeflate.a" "$prefix/lib/libdeflate.a"
  install -D -m644 "$work/src/libdeflate/libdeflate.h" "$prefix/include/libdeflate.h"
}

build_libwebp() {
  # The C paths (the SSE2 ones would need WebAssembly's SIMD), and no threads: the page has
  # none.
  local tool off=()
  for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS WEBP_JS; do
    off+=(-DWEBP_BUILD_$tool=OFF)
  done
  cmake_build libwebp "$work/src/libwebp" "${off[@]}" -DWEBP_BUILD_LIBWEBPMUX=ON \
    -DWEBP_ENABLE_SIMD=OFF -DWEBP_USE_THREAD=OFF
}

build_freetype() {
  # As Debian builds it (with zlib, without HarfBuzz and bzip2), and without the PNG (colour
  # emoji) and Brotli (WOFF2) parts that no face Kavrin draws with needs.
  cmake_build freetype "$work/src/freetype" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_libsdl2() {
  # Video, events, rendering and timers are what Kavrin uses in a page; sound, game
  # controllers and the like are left out, and so are threads (the page runs without
  # SharedArrayBuffer) and the OpenGL ES and Vulkan surfaces.
  local subsystem off=()
  for subsystem in AUDIO JOYSTICK HAPTIC HIDAPI SENSOR POWER LOCALE MISC OPENGLES VULKAN PTHREADS; do
    off+=(-DSDL_$subsystem=OFF)
  done
  cmake_build libsdl2 "$work/src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DSDL_CCACHE=OFF -DSDL2_DISABLE_UNINSTALL=ON "${off[@]}"
}

build_libsdl2-ttf() {
  cmake_build libsdl2-ttf "$work/src/libsdl2-ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2"
}

install_nlohmann_json() {
  # Headers only: Debian's nlohmann-json3-dev.
  mkdir -p "$prefix/include"
  cp -r /usr/include/nlohmann "$prefix/include/"
}

total_start=$SECONDS
total_cpu=0
debian_sources_setup
while read -r kind package version; do
  [ "$kind" = source ] && timed "fetch-$package" fetch_source "$package" "$version"
done <<<"$manifest"
# Each library after the ones it links: zlib first, SDL2_ttf last, the others side by side
# (a CMake configure runs one check at a time, and emcc starts slowly: side by side they keep
# the processors busy).
timed zlib build_zlib
side_by_side=()
for package in libpng1.6 libjpeg-turbo giflib libdeflate libwebp freetype libsdl2; do
  timed "$package" "build_$package" &
  side_by_side+=($!)
done
for job in "${side_by_side[@]}"; do
  if ! wait "$job"; then
    kill "${side_by_side[@]}" 2>/dev/null || true
    exit 1
  fi
done
timed libsdl2-ttf build_libsdl2-ttf
timed nlohmann-json install_nlohmann_json
# What the libraries install beside themselves (manuals, documents, libjpeg-turbo's tools and
# SDL2's sdl2-config) goes once all are built: removed while others install side by side, a
# folder could vanish under one of them.
rm -rf "$prefix/share/man" "$prefix/share/doc" "$prefix/bin"
total_cpu=$(awk '/ s, processor / { sum += $(NF - 1) } END { print sum }' "$prefix/build-times.txt")
echo "total $((SECONDS - total_start)) s, processor $total_cpu s" >>"$prefix/build-times.txt"
say "all built in $((SECONDS - total_start)) s (processor $total_cpu s), $(du -sh "$prefix" | cut -f1) in $prefix"

rm -rf "$work"
touch "$prefix/complete"
echo "$prefix"
