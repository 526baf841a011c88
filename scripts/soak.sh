#!/usr/bin/env bash
# Runs the soak test long: FRAMES frames of seeded random input through the
# real program, the rules of every screen checked after each frame.
#   scripts/soak.sh FRAMES [SEED]    SEED defaults to one taken from the clock
# Builds build/ first; a failure prints the seed, the last input and the state.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:?usage: scripts/soak.sh FRAMES [SEED]}
seed=${2:-$(date +%s)}

scripts/ensure-packages.sh test
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
echo "soak: $frames frames, seed $seed"
KAVRIN_SOAK_FRAMES=$frames KAVRIN_SOAK_SEED=$seed \
  build/tests/kavrin_unit_tests --gtest_filter='Soak.*' --gtest_brief=1
