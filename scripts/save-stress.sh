#!/usr/bin/env bash
# Programs saving setups into one folder at once, for a long run: ROUNDS rounds
# of PROCESSES programs started at random moments, each save held inside the
# list's lock for a random while, and one more save per round killed inside
# it. After every round the list must load and hold exactly the saves that
# reported success (the newest 20).
#   scripts/save-stress.sh [PROCESSES [ROUNDS [SEED]]]   defaults: 8 50, a seed from the clock
# Builds build/ first; prints the figures as NAME VALUE lines.
set -euo pipefail
cd "$(dirname "$0")/.."
processes=${1:-8}
rounds=${2:-50}
seed=${3:-$(date +%s)}

scripts/ensure-packages.sh test
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
echo "save-stress: $processes processes, $rounds rounds, seed $seed"
KAVRIN_STRESS_PROCESSES=$processes KAVRIN_STRESS_ROUNDS=$rounds KAVRIN_STRESS_SEED=$seed \
  build/tests/kavrin_unit_tests --gtest_filter='ConcurrentSaves.SavesAtRandomMoments*' --gtest_brief=1
