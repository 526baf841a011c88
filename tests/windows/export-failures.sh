#!/usr/bin/env bash
# Every way an export fails, run with the Linux kavrin and with kavrin.exe under Wine: each
# exits 1, writes nothing, and says why on standard error in one line starting "kavrin: ",
# the same line on both systems.
#   tests/windows/export-failures.sh LINUX_KAVRIN KAVRIN_EXE WORK_FOLDER
# WORK_FOLDER holds the Wine prefix (WINEPREFIX, made by the caller).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
linux_kavrin=$(realpath "$1")
kavrin_exe=$(realpath "$2")
work=$(realpath "$3")
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=C WINEDEBUG=-all
limit=(timeout -k 5 120)
place="$work/書き出し 失敗"
failures=0

# What fails | the export's arguments, split at tabs.
cases=(
  "an output of no known kind	out.txt	sheet.png	--grid	4x2	--order	1"
  "a grid of no cells	out.gif	sheet.png	--grid	0x2	--order	1"
  "a sheet that is not there	out.gif	無い sheet.png	--grid	4x2	--order	1"
  "an order that is not numbers	out.gif	sheet.png	--grid	4x2	--order	1,x"
  "a cell outside the grid	out.gif	sheet.png	--grid	4x2	--order	99"
  "too many frames a cell	out.gif	sheet.png	--grid	4x2	--order	1	--frames-per-cell	61"
  "a scale of 0	out.webp	sheet.png	--grid	4x2	--order	1	--scale	0"
  "a colour of two numbers	out.gif	sheet.png	--grid	4x2	--order	1	--transparent	1,2"
  "an unknown background	out.png	sheet.png	--grid	4x2	--order	1	--background	pink"
  "an output in a folder that is not there	無い folder/out.gif	sheet.png	--grid	4x2	--order	1"
  "a folder of frames that is a file	sheet.png/	sheet.png	--grid	4x2	--order	1"
  "a sheet that is no image	out.gif	notes.png	--grid	4x2	--order	1"
  "a setup with no saved list	out.webp	sheet.png	--setup	3"
)

# run SIDE ARGUMENTS...: the side's export in a fresh case folder; leaves status, message
# (standard error) and the folder's files after the run.
run() {
  local side=$1
  shift
  rm -rf "$place"
  mkdir -p "$place"
  cp "$checkout/docs/sample-sheet.png" "$place/sheet.png"
  echo "not a picture" >"$place/notes.png"
  status=0
  if [ "$side" = linux ]; then
    (cd "$place" && "${limit[@]}" "$linux_kavrin" --export "$@" >/dev/null 2>stderr.txt) || status=$?
  else
    (cd "$place" && "${limit[@]}" env -u DISPLAY -u WAYLAND_DISPLAY wine "$kavrin_exe" --export "$@" \
      >/dev/null 2>stderr.txt) || status=$?
  fi
  message=$(cat "$place/stderr.txt")
  files=$(cd "$place" && find . -type f ! -name stderr.txt ! -name sheet.png ! -name notes.png | sort)
}

for row in "${cases[@]}"; do
  IFS=$'\t' read -r -a fields <<<"$row"
  what=${fields[0]}
  run linux "${fields[@]:1}"
  linux_status=$status linux_message=$message
  run windows "${fields[@]:1}"
  problems=()
  [ "$linux_status" -eq 1 ] || problems+=("Linux exited $linux_status, not 1")
  [ "$status" -eq 1 ] || problems+=("Windows exited $status, not 1")
  [[ $message == "kavrin: "* && $message != *$'\n'* ]] || problems+=("Windows did not say why in one line")
  [ "$message" = "$linux_message" ] || problems+=("the systems said different things")
  [ -z "$files" ] || problems+=("Windows wrote $files")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "said: $what: $message"
  else
    echo "FAIL: $what: $(IFS=';'; echo "${problems[*]}")" >&2
    echo "  Linux   (exit $linux_status): $linux_message" >&2
    echo "  Windows (exit $status): $message" >&2
    failures=$((failures + 1))
  fi
done

rm -rf "$place"
[ "$failures" -eq 0 ] || exit 1
echo "Every failing export says why, the same on both systems (${#cases[@]} cases)."
