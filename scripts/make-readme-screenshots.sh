#!/usr/bin/env bash
# Makes the README's pictures of the playback screen, docs/screenshot.png in
# Japanese and docs/screenshot-en.png in English, by running
# docs/screenshot.replay once in each language. Builds Kavrin first when
# build/kavrin is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/builds.sh
build_program_when_missing
kavrin=$PWD/build/kavrin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for language in ja en; do
  mkdir "$work/$language"
  cp docs/screenshot.replay docs/sample-sheet.png "$work/$language/"
  (cd "$work/$language" && "$kavrin" --lang "$language" --replay screenshot.replay >/dev/null)
done
cp "$work/ja/screenshot.png" docs/screenshot.png
cp "$work/en/screenshot.png" docs/screenshot-en.png
