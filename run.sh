#!/usr/bin/env bash
# Installs what is missing, builds Kavrin and starts it: ./run.sh [IMAGE]
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh build
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target kavrin
exec build/kavrin "$@"
