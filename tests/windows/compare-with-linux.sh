#!/usr/bin/env bash
# Runs the same replay scripts and exports with the Linux kavrin and with kavrin.exe under
# Wine, and compares everything they leave: state dumps, exit codes, screenshots, the saved
# list's bytes, exported files.
#   tests/windows/compare-with-linux.sh LINUX_KAVRIN KAVRIN_EXE WORK_FOLDER [exports]
# WORK_FOLDER holds the Wine prefix (WINEPREFIX, made by the caller) and the results; with
# `exports` only the export cases run (scripts/windows-export-stress.sh runs them many times).
#
# Each case runs in a folder whose name has a space and Japanese, the same absolute folder for
# both programs in turn, so that the paths they print differ only in Wine's drive letter. A
# replay script's "# options:" line gives options put before --replay (--follow); its "# list:"
# line names an earlier case whose saved list each side starts with, the one the other side
# saved there (so that Linux reads a list with Windows' line ends and Windows one with Linux's).
#
# The saved list is a text file: kavrin.exe ends its lines with CR LF, the Linux kavrin with LF.
# Each side's lists are checked for their own line ends, kept as written in results/lists/, and
# compared with the line ends made alike.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
linux_kavrin=$(realpath "$1")
kavrin_exe=$(realpath "$2")
work=$(realpath "$3")
only=${4:-}

# Every run has a bound: SIGTERM at the limit, SIGKILL a few seconds later.
limit=(timeout -k 5 180)
# Wine's own error messages go to the program's standard error, kept beside each case.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=C WINEDEBUG=fixme-all
# The Linux side watches followed files by looking at them every frame, as Windows does.
export KAVRIN_FOLLOW_POLL=1

place="$work/作業 フォルダ"
results="$work/results"
rm -rf "$results"
mkdir -p "$results"

# A fresh case folder holding the inputs: the sample sheet under a plain name and under one
# with a space and Japanese, and a picture of another size.
fresh_place() {
  rm -rf "$place"
  mkdir -p "$place"
  cp "$checkout/docs/sample-sheet.png" "$place/sheet.png"
  cp "$checkout/docs/sample-sheet.png" "$place/歩き シート.png"
  cp "$checkout/docs/screenshot.png" "$place/screen.png"
}

lists=("Kavrin~animation_mode~.txt" "Kavrin~animation_mode~sub.txt")
failures=0

# Whether every line of file ends as the side's text files' lines do: CR LF on Windows, LF on Linux.
has_line_ends_of() {
  local file=$1 side=$2 lines crlf
  lines=$(wc -l <"$file")
  crlf=$(grep -c $'\r$' "$file" || true)
  [ "$lines" -gt 0 ] || return 1
  if [ "$side" = windows ]; then [ "$crlf" -eq "$lines" ]; else [ "$crlf" -eq 0 ]; fi
}
other_side() { if [ "$1" = linux ]; then echo windows; else echo linux; fi; }

# place_list FROM_CASE SIDE: puts the list that the other side saved in FROM_CASE in the case folder.
place_list() {
  local from=$1 side=$2 source
  source="$results/lists/$from.$(other_side "$side")/${lists[0]}"
  if [ ! -f "$source" ] || ! has_line_ends_of "$source" "$(other_side "$side")"; then
    echo "FAIL: no list with $(other_side "$side")'s line ends from case $from for $side" >&2
    failures=$((failures + 1))
    return
  fi
  cp "$source" "$place/"
}

# keep_lists NAME SIDE LIST_PLACED: checks the lists the side wrote (none was placed) for its
# own line ends, keeps them as written in results/lists/NAME.SIDE/ and leaves them in the case
# folder with LF line ends.
keep_lists() {
  local name=$1 side=$2 placed=$3 list
  mkdir -p "$results/lists/$name.$side"
  for list in "${lists[@]}"; do
    [ -f "$place/$list" ] || continue
    if [ -z "$placed" ] && ! has_line_ends_of "$place/$list" "$side"; then
      echo "FAIL: $name: $side wrote $list without its own line ends" >&2
      failures=$((failures + 1))
    fi
    cp "$place/$list" "$results/lists/$name.$side/"
    sed -i 's/\r$//' "$place/$list"
  done
}

# run_case NAME SIDE ARGUMENTS...: runs the side's program in a fresh case folder (holding the
# list of the case list_from names, when it names one), then keeps the folder, with stdout.txt
# and exit.txt, as results/NAME.SIDE.
run_case() {
  local name=$1 side=$2
  shift 2
  fresh_place
  if [ -n "$list_from" ]; then place_list "$list_from" "$side"; fi
  local status=0
  if [ "$side" = linux ]; then
    (cd "$place" && "${limit[@]}" "$linux_kavrin" "$@" >stdout.txt 2>stderr.txt) || status=$?
  else
    # No display: --replay and --export use the headless backend.
    (cd "$place" && "${limit[@]}" env -u DISPLAY -u WAYLAND_DISPLAY wine "$kavrin_exe" "$@" \
      >stdout.txt 2>stderr.txt) || status=$?
    # Paths the program prints are its absolute ones: Wine's drive Z: is the Linux root.
    sed -i 's#"Z:/#"/#g' "$place/stdout.txt"
  fi
  echo "$status" >"$place/exit.txt"
  keep_lists "$name" "$side" "$list_from"
  # Messages are compared through the exit codes and dumps; their wording may name the system.
  mv "$place/stderr.txt" "$results/$name.$side.stderr"
  mv "$place" "$results/$name.$side"
}

compare_case() {
  local name=$1
  shift
  run_case "$name" linux "$@"
  run_case "$name" windows "$@"
  local files
  files=$(find "$results/$name.linux" -type f | wc -l)
  if diff -r "$results/$name.linux" "$results/$name.windows" >"$results/$name.diff"; then
    echo "same: $name ($files files, exit $(cat "$results/$name.linux/exit.txt"))"
  else
    echo "DIFFERENT: $name" >&2
    head -n 20 "$results/$name.diff" >&2
    local side
    for side in linux windows; do
      echo "-- $side's standard error:" >&2
      head -n 20 "$results/$name.$side.stderr" >&2
    done
    failures=$((failures + 1))
  fi
}

if [ "$only" != exports ]; then
  for script in "$here"/replays/*.replay; do
    name=$(basename "$script" .replay)
    read -r -a options <<<"$(sed -n 's/^# options: //p' "$script")"
    list_from=$(sed -n 's/^# list: //p' "$script")
    compare_case "$name" "${options[@]}" --replay "$script"
  done
fi
list_from=

# Exports, to names with a space and Japanese.
compare_case export-gif --export "歩き アニメ.gif" "歩き シート.png" --grid 4x2 --order 1,2,3,4,3,2
compare_case export-webp --export "歩き アニメ.webp" "歩き シート.png" --grid 4x2 --order 8,7,6,5 \
  --transparent 0,0,0 --scale 2 --once
compare_case export-png --export "帯 strip.png" sheet.png --grid 4x2 --order 1,3,5,7 --background white
compare_case export-frames --export "コマ frames/" sheet.png --grid 2x2 --order 4,3,2,1 --frames-per-cell 7
compare_case export-bad-grid --export out.gif sheet.png --grid 0x2 --order 1

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) differ between Linux and Windows; see $results" >&2
  exit 1
fi
echo "Linux and Windows under Wine agree on every case."
