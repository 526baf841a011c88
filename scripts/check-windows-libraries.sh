#!/usr/bin/env bash
# Shows that the Windows libraries link, load and work as the Linux ones do: builds
# tests/windows/library_probe.cpp against Debian's Linux libraries and against the Windows ones
# (scripts/windows-deps.sh), runs the Windows probe under Wine without a display, in a fresh
# Wine prefix inside build-windows/, and compares what the two print.
#   scripts/check-windows-libraries.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh windows
deps=$(scripts/windows-deps.sh)

out=build-windows/library-probe
if [ -d "$out/wine" ]; then
  WINEPREFIX=$PWD/$out/wine timeout 30 wineserver -k 2>/dev/null || true
fi
rm -rf "$out"
mkdir -p "$out"
cp /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "$out/face.ttf"
probe=tests/windows/library_probe.cpp
modules=(sdl2 SDL2_ttf libpng libwebp libjpeg zlib)

# shellcheck disable=SC2046  # pkg-config prints separate words
g++ -std=c++20 -O2 "$probe" -o "$out/probe" $(pkg-config --cflags --libs "${modules[@]}") -lgif
# shellcheck disable=SC2046
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static "$probe" -o "$out/probe.exe" \
  $(PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" pkg-config --static --cflags --libs "${modules[@]}") -lgif

export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=C
(cd "$out" && timeout 120 ./probe face.ttf >linux.txt)
export WINEPREFIX=$PWD/$out/wine WINEDEBUG=-all
timeout 300 env -u DISPLAY -u WAYLAND_DISPLAY wine wineboot --init >"$out/wineboot.log" 2>&1
# Windows writes line ends as CR LF to a text-mode standard output.
(cd "$out" && timeout 300 env -u DISPLAY -u WAYLAND_DISPLAY wine probe.exe face.ttf | tr -d '\r' >windows.txt)
timeout 60 wineserver -w || true

head -n 1 "$out/windows.txt"
if cmp -s "$out/linux.txt" "$out/windows.txt"; then
  echo "The Windows libraries under Wine print the same as the Linux ones ($(wc -l <"$out/linux.txt") lines)."
else
  echo "The Windows libraries differ from the Linux ones:" >&2
  diff "$out/linux.txt" "$out/windows.txt" | head -n 40 >&2
  exit 1
fi
