#!/usr/bin/env bash
# Installs the Debian packages Kavrin needs when any is missing.
#   scripts/ensure-packages.sh build   what building and running need
#   scripts/ensure-packages.sh test    that, plus what the tests need
# As root it installs them with apt-get; otherwise it prints the line to run.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libpng-dev libjpeg-dev zlib1g-dev nlohmann-json3-dev fonts-ipafont-gothic)
if [ "${1:-build}" = test ]; then
  packages+=(libgtest-dev xvfb xdotool x11-apps python3 openbox x11-utils)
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
