#!/usr/bin/env bash
# Makes docs/export-sample.gif, the exported animation the README shows, from
# docs/sample-sheet.png: its 4 x 2 cells in order, 6 frames a cell, on white,
# twice the size. Builds Kavrin first when build/kavrin is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/builds.sh
build_program_when_missing
build/kavrin --export docs/export-sample.gif docs/sample-sheet.png --grid 4x2 --order 1,2,3,4,5,6,7,8 \
  --frames-per-cell 6 --background white --scale 2
