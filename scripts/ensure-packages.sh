#!/usr/bin/env bash
# Installs the Debian packages Kavrin needs when any is missing.
#   scripts/ensure-packages.sh build   what building and running need
#   scripts/ensure-packages.sh test    that, plus what the tests need
#   scripts/ensure-packages.sh windows what building, plus what cross-building for Windows and
#                                      running the result under Wine need
#   scripts/ensure-packages.sh web     what building, plus what building for the web needs
# As root it installs them with apt-get; otherwise it prints the line to run.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev
  libpng-dev libjpeg-dev zlib1g-dev nlohmann-json3-dev libfontconfig-dev libx11-dev fonts-ipafont-gothic
  libgif-dev libwebp-dev libdeflate-dev dpkg-dev file)
if [ "${1:-build}" = test ]; then
  packages+=(libgtest-dev xvfb xdotool x11-apps x11-utils python3 python3-gi gir1.2-gtk-3.0
    openbox desktop-file-utils appstream groff man-db shared-mime-info fonts-vlgothic chromium nodejs
    apngdis python3-pil godot3-server)
  # The atlas test installs its game loaders with npm. Debian's nodejs leaves
  # npm to a package of its own; other builds of nodejs (NodeSource's) carry
  # npm themselves and conflict with that package.
  if ! command -v npm >/dev/null 2>&1 &&
    ! dpkg-query -W -f='${Provides}' nodejs 2>/dev/null | grep -qw npm; then
    packages+=(npm)
  fi
fi
# The Windows libraries are built from Debian's sources of the versions the build set above
# installs (apt-get source, dpkg-source); nasm assembles libjpeg-turbo's SIMD parts as on Linux.
# python3's zipfile packs the zip.
if [ "${1:-build}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nasm googletest wine wine64 python3)
fi

# The web libraries are built the same way with Debian's emscripten (which brings clang, lld,
# binaryen and node); python3 serves the page and packs the zip.
if [ "${1:-build}" = web ]; then
  packages+=(emscripten python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Kavrin needs these packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
