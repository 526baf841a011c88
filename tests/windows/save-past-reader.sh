#!/usr/bin/env bash
# A save while another Windows program holds the saved-setup list open without delete sharing,
# as an editor, an indexer or a virus scan may, under Wine:
#   tests/windows/save-past-reader.sh KAVRIN_EXE LIST_HOLDER_EXE WORK_FOLDER
# WORK_FOLDER holds the Wine prefix (WINEPREFIX, made by the caller). kavrin.exe saves one
# setup (save_once.replay) into a folder whose list holds one entry, while the holder
# (list_holder.cpp) keeps the list open through the save and for a while after the save took
# the list's lock:
# - 500 ms: the save waits for the holder to let go, succeeds, and the list holds two entries;
# - 3000 ms, longer than a save waits: the save fails, and the list is the old one byte for
#   byte, with no temporary file left beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
kavrin_exe=$(realpath "$1")
holder_exe=$(realpath "$2")
work=$(realpath "$3")
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=C WINEDEBUG=-all
list="Kavrin~animation_mode~.txt"
script=$here/save_once.replay
place="$work/保持 held list"
bounded() { timeout -k 5 "$@"; }
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# save: runs save_once.replay in the case folder; result is the save's writeResult (1 written,
# 2 failed).
save() {
  (cd "$place" && bounded 120 env -u DISPLAY -u WAYLAND_DISPLAY wine "$kavrin_exe" --replay "$script" \
    >stdout.txt 2>stderr.txt) || true
  result=$(sed -n 's/.*"writeResult":\([0-9]*\).*/\1/p' "$place/stdout.txt" | tail -n 1)
}

# The list of one entry that each case starts from, saved with no one holding it.
rm -rf "$place"
mkdir -p "$place"
cp "$checkout/docs/sample-sheet.png" "$place/sheet.png"
save
[ "$result" = 1 ] || fail "the first save, with no one holding the list, gave writeResult '$result'"
cp "$place/$list" "$work/list-of-one.txt"

# held_save HOLD_MS: save with the holder holding the list.
held_save() {
  cp "$work/list-of-one.txt" "$place/$list"
  rm -f "$place/holder.txt"
  (cd "$place" && bounded 120 env -u DISPLAY -u WAYLAND_DISPLAY wine "$holder_exe" "$list" "$list.lock" "$1" \
    >holder.txt 2>holder-errors.txt) &
  local holder=$! waited=0
  until grep -q holding "$place/holder.txt" 2>/dev/null; do
    if [ "$waited" -ge 600 ] || ! kill -0 "$holder" 2>/dev/null; then break; fi
    sleep 0.1
    waited=$((waited + 1))
  done
  grep -q holding "$place/holder.txt" 2>/dev/null || fail "the holder did not open the list: $(cat "$place/holder-errors.txt")"
  save
  local status=0
  wait "$holder" || status=$?
  # A holder that saw no save take the lock held nobody up: the case showed nothing.
  [ "$status" -eq 0 ] || fail "the holder (holding $1 ms) exited $status: $(cat "$place/holder-errors.txt")"
}

started=$SECONDS
held_save 500
[ "$result" = 1 ] || fail "held for 500 ms, the save gave writeResult '$result', not 1 (written)"
count=$(sed -n 2p "$place/$list" | tr -d '\r')
[ "$count" = 2 ] || fail "held for 500 ms, the saved list counts '$count' entries, not 2"

held_save 3000
[ "$result" = 2 ] || fail "held for 3000 ms, the save gave writeResult '$result', not 2 (failed)"
cmp -s "$work/list-of-one.txt" "$place/$list" || fail "held for 3000 ms, the list changed"
if compgen -G "$place/$list.tmp.*" >/dev/null; then fail "held for 3000 ms, a temporary list was left"; fi

echo "save past a reader: $((SECONDS - started)) s"
[ "$failures" -eq 0 ] || exit 1
echo "A save waits for a program holding the list for 500 ms and fails, changing nothing, for one holding it 3000 ms."
