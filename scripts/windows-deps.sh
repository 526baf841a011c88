#!/usr/bin/env bash
# Builds the libraries kavrin.exe links, for 64-bit Windows with Debian's mingw-w64, from
# Debian's own source packages of the versions the Linux build uses, and prints the prefix
# that holds them. They are kept outside the checkout, in
#   ${XDG_CACHE_HOME:-$HOME/.cache}/kavrin/windows-deps/KEY
# where KEY is drawn from the source versions, the toolchain's packages and this recipe, so
# they are built again only when one of those changes. KEY/versions.txt says what KEY stands for.
#
# scripts/debian-sources.sh fetches the sources.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$checkout/cmake/mingw-w64.cmake
host=x86_64-w64-mingw32
jobs=2

# Messages go to the caller's standard error even while a step's output goes to its log.
exec 3>&2
say() { echo "windows-deps: $*" >&3; }
# shellcheck source=debian-sources.sh
. "$checkout/scripts/debian-sources.sh"

# The runtime package of each library the Linux build loads; its source package and version
# are the ones built for Windows.
linux_libraries=(zlib1g libpng16-16 libjpeg62-turbo libgif7 libwebp7 libdeflate0 libfreetype6
  libsdl2-2.0-0 libsdl2-ttf-2.0-0)
toolchain_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime
  mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 nasm)

installed() { dpkg-query -W -f="\${$2}" "$1"; }
for p in "${linux_libraries[@]}" nlohmann-json3-dev googletest "${toolchain_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    say "$p is not installed (scripts/ensure-packages.sh windows installs what is needed)"
    exit 1
  fi
done

versions() {
  local p
  for p in "${linux_libraries[@]}"; do
    echo "source $(installed "$p" source:Package) $(installed "$p" source:Version)"
  done
  echo "header nlohmann-json3-dev $(installed nlohmann-json3-dev Version)"
  echo "source googletest $(installed googletest Version)"
  for p in "${toolchain_packages[@]}"; do echo "tool $p $(installed "$p" Version)"; done
  echo "recipe $(cat "$0" "$toolchain" "$checkout/scripts/debian-sources.sh" | sha256sum | cut -c1-16)"
}

manifest=$(versions)
key=$(sha256sum <<<"$manifest" | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kavrin/windows-deps
prefix=$cache/$key
mkdir -p "$cache"

# One builder at a time per KEY; a second one waits and then finds the libraries built.
exec 9>"$cache/$key.lock"
flock 9
if [ -f "$prefix/complete" ]; then
  echo "$prefix"
  exit 0
fi

say "building the Windows libraries into $prefix (a first build takes several minutes)"
rm -rf "$prefix"
work=$cache/work-$key
rm -rf "$work"
mkdir -p "$prefix" "$work/logs" "$work/src"
echo "$manifest" >"$prefix/versions.txt"

# --- Building ------------------------------------------------------------------------------

export CCACHE_DISABLE=1  # built once per KEY: a compiler cache would only cost space
optimise="-O2 -DNDEBUG"
cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKAVRIN_WINDOWS_DEPS="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_FLAGS_RELEASE="$optimise" -DCMAKE_CXX_FLAGS_RELEASE="$optimise"
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

# cmake_build NAME SOURCE [OPTION...] [-- TARGET...]: configures, builds and installs (the
# named targets only, installed by the caller, when targets are given).
cmake_build() {
  local name=$1 source=$2 options=() targets=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=("$@")
  local build=$work/build/$name
  cmake -S "$source" -B "$build" "${cmake_cross[@]}" "${options[@]}"
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build" -j$jobs --target "${targets[@]}"
  else
    cmake --build "$build" -j$jobs
    cmake --install "$build"
  fi
}

build_zlib() {
  # The static library alone (its CMake build would also make a DLL and examples), built with
  # Debian's amd64 flags; installed by hand as libz.a, the name every finder looks for.
  local build=$work/build/zlib
  cmake_build zlib "$work/src/zlib" -DCMAKE_C_FLAGS_RELEASE="-O3 -DNDEBUG -D_REENTRANT -DUNALIGNED_OK" -- zlibstatic
  install -D -m644 "$build/libzlibstatic.a" "$prefix/lib/libz.a"
  install -D -m644 -t "$prefix/include" "$work/src/zlib/zlib.h" "$build/zconf.h"
  install -D -m644 -t "$prefix/lib/pkgconfig" "$build/zlib.pc"
}

build_libpng1.6() {
  cmake_build libpng "$work/src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=OFF
}

build_libjpeg-turbo() {
  cmake_build libjpeg-turbo "$work/src/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
}

build_giflib() {
  # giflib builds with a plain Makefile: only its library is made.
  make -C "$work/src/giflib" -j$jobs libgif.a CC=$host-gcc-posix AR=$host-ar OFLAGS="-O2"
  install -D -m644 "$work/src/giflib/libgif.a" "$prefix/lib/libgif.a"
  install -D -m644 "$work/src/giflib/gif_lib.h" "$prefix/include/gif_lib.h"
}

build_libdeflate() {
  # libdeflate builds with a plain Makefile, which names its static library for Windows
  # libdeflatestatic.lib: only that library is made, installed as libdeflate.a.
  make -C "$work/src/libdeflate" -j$jobs libdeflatestatic.lib CC=$host-gcc-posix AR=$host-ar
  install -D -m644 "$work/src/libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  install -D -m644 "$work/src/libdeflate/libdeflate.h" "$prefix/include/libdeflate.h"
  mkdir -p "$prefix/lib/pkgconfig"
  printf 'Name: libdeflate\nDescription: DEFLATE compression\nVersion: %s\nLibs: -L%s/lib -ldeflate\nCflags: -I%s/include\n' \
    "$(sed -n 's/^built libdeflate \([0-9.]*\).*/\1/p' "$prefix/versions.txt")" "$prefix" "$prefix" \
    >"$prefix/lib/pkgconfig/libdeflate.pc"
}

build_libwebp() {
  local tool off=()
  for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS; do
    off+=(-DWEBP_BUILD_$tool=OFF)
  done
  cmake_build libwebp "$work/src/libwebp" "${off[@]}" -DWEBP_BUILD_LIBWEBPMUX=ON
}

build_freetype() {
  # As Debian builds it (with zlib, without HarfBuzz and bzip2), and without the PNG (colour
  # emoji) and Brotli (WOFF2) parts that no face Kavrin draws with needs.
  cmake_build freetype "$work/src/freetype" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_libsdl2() {
  # Video, events, rendering, timers, threads, files and the loading of system DLLs are what
  # Kavrin uses; sound, game controllers and the like are left out, and so are the OpenGL ES
  # and Vulkan surfaces, which only a program asking for them gets.
  local subsystem off=()
  for subsystem in AUDIO JOYSTICK HAPTIC HIDAPI SENSOR POWER LOCALE MISC OPENGLES VULKAN; do
    off+=(-DSDL_$subsystem=OFF)
  done
  cmake_build libsdl2 "$work/src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DSDL_CCACHE=OFF -DSDL2_DISABLE_UNINSTALL=ON "${off[@]}"
}

build_libsdl2-ttf() {
  cmake_build libsdl2-ttf "$work/src/libsdl2-ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=OFF
  # Its CMake build writes a pkg-config file for the shared library only.
  local version
  version=$(sed -n 's/^built libsdl2-ttf \([0-9.]*\).*/\1/p' "$prefix/versions.txt")
  sed -e "s|@prefix@|$prefix|; s|@exec_prefix@|\${prefix}|; s|@libdir@|\${prefix}/lib|" \
    -e "s|@includedir@|\${prefix}/include|; s|@VERSION@|$version|; s|@SDL_VERSION@|2.0.10|" \
    -e "s|@PC_REQUIRES@|freetype2|; s|@PC_LIBS@||" \
    "$work/src/libsdl2-ttf/SDL2_ttf.pc.in" >"$prefix/lib/pkgconfig/SDL2_ttf.pc"
}

build_googletest() {
  # For the Windows unit tests: GoogleTest from Debian's googletest package, without GoogleMock.
  cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=OFF
}

install_nlohmann_json() {
  # Headers only: Debian's nlohmann-json3-dev, with its CMake package.
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

total_start=$SECONDS
total_cpu=0
debian_sources_setup
while read -r kind package version; do
  [ "$kind" = source ] && [ "$package" != googletest ] && timed "fetch-$package" fetch_source "$package" "$version"
done <<<"$manifest"
# Each library after the ones it links: zlib first, SDL2_ttf last, the others side by side
# (a CMake configure runs one check at a time: side by side they keep the processors busy).
timed zlib build_zlib
side_by_side=()
for package in libpng1.6 libjpeg-turbo giflib libdeflate libwebp freetype libsdl2 googletest; do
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
# The libraries' manuals and libjpeg-turbo's programs, removed once all are installed (the
# builds side by side install into the same folders).
rm -rf "$prefix/share/man" "$prefix/share/doc" "$prefix"/bin/*.exe
total_cpu=$(awk '/ s, processor / { sum += $(NF - 1) } END { print sum }' "$prefix/build-times.txt")
echo "total $((SECONDS - total_start)) s, processor $total_cpu s" >>"$prefix/build-times.txt"
say "all built in $((SECONDS - total_start)) s (processor $total_cpu s), $(du -sh "$prefix" | cut -f1) in $prefix"

rm -rf "$work"
touch "$prefix/complete"
echo "$prefix"
