#!/usr/bin/env bash
# Builds the libraries kavrin.exe links, for 64-bit Windows with Debian's mingw-w64, from
# Debian's own source packages of the versions the Linux build uses, and prints the prefix
# that holds them. They are kept outside the checkout, in
#   ${XDG_CACHE_HOME:-$HOME/.cache}/kavrin/windows-deps/KEY
# where KEY is drawn from the source versions, the toolchain's packages and this recipe, so
# they are built again only when one of those changes. KEY/versions.txt says what KEY stands for.
#
# The sources come through apt-get with a private sources list, lists folder and cache, passed
# as -o options: the system's own `deb` archives are named as `deb-src` there, and the system's
# apt configuration is never changed.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$checkout/cmake/mingw-w64.cmake
host=x86_64-w64-mingw32
jobs=2

# Messages go to the caller's standard error even while a step's output goes to its log.
exec 3>&2
say() { echo "windows-deps: $*" >&3; }

# The runtime package of each library the Linux build loads; its source package and version
# are the ones built for Windows.
linux_libraries=(zlib1g libpng16-16 libjpeg62-turbo libgif7 libwebp7 libfreetype6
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
  echo "recipe $(cat "$0" "$toolchain" | sha256sum | cut -c1-16)"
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

# --- Sources -------------------------------------------------------------------------------

apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
eval "$(apt-config shell system_list Dir::Etc::sourcelist/f system_parts Dir::Etc::sourceparts/d)"

# One-line entries: every `deb` line again as `deb-src`.
one_line_sources() { sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$1"; }
# deb822 stanzas: those whose Types hold `deb`, with Types set to `deb-src` alone. Other
# fields (Signed-By with an inline key included) are kept as they are.
deb822_sources() {
  awk -v RS= -v ORS='\n\n' '
    /(^|\n)[Ee]nabled:[[:space:]]*[Nn]o/ { next }
    match($0, /(^|\n)[Tt]ypes:[^\n]*/) {
      types = substr($0, RSTART, RLENGTH)
      if (types !~ /[[:space:]]deb([[:space:]]|$)/) next
      sub(/[Tt]ypes:[^\n]*/, "Types: deb-src")
      print
    }' "$1"
}
[ -f "$system_list" ] && one_line_sources "$system_list" >"$apt_dir/sources.list"
touch "$apt_dir/sources.list"
for f in "$system_parts"*.list; do
  [ -f "$f" ] && one_line_sources "$f" >"$apt_dir/parts/$(basename "$f")"
done
for f in "$system_parts"*.sources; do
  [ -f "$f" ] && deb822_sources "$f" >"$apt_dir/parts/$(basename "$f")"
done

apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
# apt drops to its own user for downloads when run as root, and that user cannot enter a
# private cache folder: download as the user running this instead.
[ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)

say "reading the source indices of the system's archives"
if ! apt-get "${apt_options[@]}" -q update >"$work/logs/apt-update.log" 2>&1; then
  say "some source indices could not be read (see below); going on with the others"
  grep -E '^(E|W):' "$work/logs/apt-update.log" >&2 || true
fi

# Newest first.
sort_versions() {
  local sorted=() v i
  for v in "$@"; do
    i=0
    while [ $i -lt ${#sorted[@]} ] && dpkg --compare-versions "${sorted[$i]}" gt "$v"; do i=$((i + 1)); done
    sorted=("${sorted[@]:0:$i}" "$v" "${sorted[@]:$i}")
  done
  printf '%s\n' "${sorted[@]}"
}

# Unpacks Debian's source (its patches applied) of package $1 at version $2 into $work/src/$1.
# When the archive no longer carries that exact version (the machine has not taken the latest
# updates), the newest Debian revision of the same upstream version is taken, and said.
fetch_source() {
  local package=$1 wanted=$2 offered candidates=() version
  mapfile -t offered < <(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -u)
  if printf '%s\n' "${offered[@]}" | grep -qxF "$wanted"; then
    candidates=("$wanted")
  fi
  local same_upstream=()
  for version in "${offered[@]}"; do
    [ "$version" != "$wanted" ] && [ "${version%-*}" = "${wanted%-*}" ] && same_upstream+=("$version")
  done
  [ ${#same_upstream[@]} -gt 0 ] && mapfile -t -O ${#candidates[@]} candidates < <(sort_versions "${same_upstream[@]}")
  if [ ${#candidates[@]} -eq 0 ]; then
    say "no source of $package $wanted (nor of its upstream version) in the archives: ${offered[*]:-none}"
    exit 1
  fi
  local download=$work/download/$package
  for version in "${candidates[@]}"; do
    rm -rf "$download"
    mkdir -p "$download"
    if (cd "$download" && apt-get "${apt_options[@]}" -q --download-only source "$package=$version") \
        >>"$work/logs/fetch-$package.log" 2>&1; then
      [ "$version" != "$wanted" ] &&
        say "$package $wanted: its source is gone from the archive, building $version (same upstream version)"
      echo "built $package $version" >>"$prefix/versions.txt"
      dpkg-source -x "$download"/*.dsc "$work/src/$package" >>"$work/logs/fetch-$package.log" 2>&1
      return
    fi
  done
  say "could not fetch the source of $package (tried ${candidates[*]}); see $work/logs/fetch-$package.log"
  exit 1
}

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
  rm -rf "$prefix/share/man"
}

build_libjpeg-turbo() {
  cmake_build libjpeg-turbo "$work/src/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  rm -rf "$prefix/share/man" "$prefix/share/doc" "$prefix/bin"
}

build_giflib() {
  # giflib builds with a plain Makefile: only its library is made.
  make -C "$work/src/giflib" -j$jobs libgif.a CC=$host-gcc-posix AR=$host-ar OFLAGS="-O2"
  install -D -m644 "$work/src/giflib/libgif.a" "$prefix/lib/libgif.a"
  install -D -m644 "$work/src/giflib/gif_lib.h" "$prefix/include/gif_lib.h"
}

build_libwebp() {
  local tool off=()
  for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS; do
    off+=(-DWEBP_BUILD_$tool=OFF)
  done
  cmake_build libwebp "$work/src/libwebp" "${off[@]}" -DWEBP_BUILD_LIBWEBPMUX=ON
  rm -rf "$prefix/share/man"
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

# Runs one step with its output in its own log, stopping at its first failing command, and
# says the time it took: on the clock, and of processor (the machine may be shared).
timed() {
  local name=$1 status clock user system cpu
  shift
  local TIMEFORMAT='%0R %0U %0S'
  set +e
  { time { (set -e; "$@") </dev/null >>"$work/logs/$name.log" 2>&1; }; } 2>"$work/logs/$name.time"
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    say "$name failed; the end of $work/logs/$name.log:"
    tail -n 40 "$work/logs/$name.log" >&3
    exit 1
  fi
  read -r clock user system <"$work/logs/$name.time"
  cpu=$((user + system))
  say "$name: ${clock} s (processor ${cpu} s)"
  echo "$name ${clock} s, processor ${cpu} s" >>"$prefix/build-times.txt"
  total_cpu=$((total_cpu + cpu))
}

total_start=$SECONDS
total_cpu=0
while read -r kind package version; do
  [ "$kind" = source ] && [ "$package" != googletest ] && timed "fetch-$package" fetch_source "$package" "$version"
done <<<"$manifest"
# Each library after the ones it links.
for package in zlib libpng1.6 libjpeg-turbo giflib libwebp freetype libsdl2 libsdl2-ttf; do
  timed "$package" "build_$package"
done
timed googletest build_googletest
timed nlohmann-json install_nlohmann_json
echo "total $((SECONDS - total_start)) s, processor $total_cpu s" >>"$prefix/build-times.txt"
say "all built in $((SECONDS - total_start)) s (processor $total_cpu s), $(du -sh "$prefix" | cut -f1) in $prefix"

rm -rf "$work"
touch "$prefix/complete"
echo "$prefix"
