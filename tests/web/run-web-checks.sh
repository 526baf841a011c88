#!/usr/bin/env bash
# Builds Kavrin for the web and checks it in Debian's Chromium, headless, against the Linux build:
#   tests/web/run-web-checks.sh LINUX_KAVRIN
# - scripts/build-web.sh: the page's folder and its zip (the libraries from their cache), and the
#   unit tests that start no process, run under node on the page's file system;
# - the folder unpacked from the zip, served on 127.0.0.1 (scripts/web_server.py);
# - the replay scripts of the Windows comparison (tests/windows/replays/) and a save followed
#   by a load after a page reload (tests/web/replays/), run in the page and by LINUX_KAVRIN:
#   the same state dumps, exit codes and screenshots, byte for byte. The Linux side runs in a
#   folder of its own; the paths it prints are taken to the page's working folder, /kavrin;
# - a real sheet dropped on the canvas reaches the confirm screen; a text file dropped is
#   answered with a message and changes nothing;
# - a damaged list file, and a list with one damaged entry, offered to the page are refused and
#   the stored list kept; a good one is taken and is still there after a reload; a list an
#   earlier version of the page kept in emscripten's IDBFS is taken on the first visit when
#   sound, and refused with a message when damaged, the earlier database left as it was; where the
#   browser refuses storage the page says so and the program runs;
# - a setup played in the page (its sheet named strip.png, as a PNG strip export is), and each
#   export button's download equal byte for byte to LINUX_KAVRIN --export of the same setup,
#   cut after a margin (the atlas: its JSON and the sheet in a zip); on the way, what the
#   browser shows of the canvas equals the Linux build's surface (tests/web/replays/shown.replay)
#   at device pixel ratio 1, and at ratios 1 to 3 shows its pixels as equal blocks;
# - the page's name check, its reading of replay lines and its language answered by the
#   program; two pages saving alternately keep every save, and two pages replaying saves at
#   once keep both; after one visit the page starts and runs the save and load replays offline.
# Every run has a time limit; the server is stopped at the end, however the checks end.
set -euo pipefail
cd "$(dirname "$0")/../.."
checkout=$PWD
linux_kavrin=$(realpath "$1")
started=$SECONDS

scripts/build-web.sh --with-tests >/dev/null
built=$SECONDS
work=$checkout/build-web/web-checks
driver=$checkout/build-web/web-driver
tests/support/install-npm-lock.sh tests/web "$driver" "the browser driver the web checks need"
rm -rf "$work"
mkdir -p "$work/site/cases" "$work/linux" "$work/web"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=C
# The page has no file watch: it looks at a followed file every frame, as the Linux side does here.
export KAVRIN_FOLLOW_POLL=1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

shared=$(realpath -m ../shared)
if [ ! -d "$shared" ]; then
  echo "web unit tests: ../shared is absent here; the shared image suites' tests skip" >&2
fi
(cd build-web/tests && KAVRIN_SHARED_DIR=$shared timeout -k 10 900 node --no-experimental-fetch \
  kavrin_web_unit_tests.js --gtest_brief=1) || fail "the web unit tests under node"

zip=$(ls build-web/kavrin-*-web.zip)
python3 -m zipfile -e "$zip" "$work/unpacked"
ln -s "$(ls -d "$work"/unpacked/kavrin-*-web)" "$work/site/app"

# The inputs every case has beside its script: the sample sheet under a plain name and under
# one with a space and Japanese, and a picture of another size.
inputs() {
  mkdir -p "$1"
  cp docs/sample-sheet.png "$1/sheet.png"
  cp docs/sample-sheet.png "$1/歩き シート.png"
  cp docs/screenshot.png "$1/screen.png"
}

# The Linux side of each replay; the same folder for a run of scripts that share a list.
linux_replay() {
  local name=$1 script=$2 place=$3
  local options=()
  read -r -a options <<<"$(sed -n 's/^# options: //p' "$script")"
  local status=0
  mkdir -p "$work/linux/$name"
  (cd "$place" && timeout -k 5 180 "$linux_kavrin" "${options[@]}" --replay "$script" \
    >"$work/linux/$name/stdout.txt" 2>"$work/linux/$name/stderr.txt") || status=$?
  echo "$status" >"$work/linux/$name/exit.txt"
  sed -i "s#\"$place/#\"/kavrin/#g" "$work/linux/$name/stdout.txt"
  sed -n 's/^shot //p' "$script" | while read -r shot; do mv "$place/$shot" "$work/linux/$name/"; done
}

# The cases: each script in a folder of its own on the server, with the inputs.
replays=()
for script in tests/windows/replays/*.replay tests/web/replays/save.replay tests/web/replays/load.replay; do
  name=$(basename "$script" .replay)
  inputs "$work/site/cases/$name"
  cp "$script" "$work/site/cases/$name/$name.replay"
  if grep -q '^# options: --follow' "$script"; then replays+=("$name:follow"); else replays+=("$name"); fi
done
# The save and the load share the stored list, the load on a page loaded anew.
replays=("${replays[@]:0:${#replays[@]}-2}" "save+load")
# Two saves of other comments, replayed at once in two pages.
for comment in a b; do
  inputs "$work/site/cases/together-$comment"
  sed "s/^text reload\$/text together-$comment/" tests/web/replays/save.replay \
    >"$work/site/cases/together-$comment/together-$comment.replay"
  grep -qx "text together-$comment" "$work/site/cases/together-$comment/together-$comment.replay"
done
for script in tests/windows/replays/*.replay; do
  name=$(basename "$script" .replay)
  inputs "$work/linux-place/$name"
  linux_replay "$name" "$checkout/$script" "$work/linux-place/$name"
done
# The save and the load share one folder, as the page keeps one list.
inputs "$work/linux-place/reload"
linux_replay save "$checkout/tests/web/replays/save.replay" "$work/linux-place/reload"
linux_replay load "$checkout/tests/web/replays/load.replay" "$work/linux-place/reload"

# What the browser must show, as the Linux build's surface.
inputs "$work/linux-place/shown"
cp docs/sample-sheet.png "$work/linux-place/shown/strip.png"
linux_replay shown "$checkout/tests/web/replays/shown.replay" "$work/linux-place/shown"
cp docs/sample-sheet.png "$work/strip.png"

# A good list (the one the save left), a damaged one, one whose second entry is damaged (a
# flag of 2), which only a check of the whole entry finds, and a good one of two entries.
cp "$work/linux-place/reload/Kavrin~animation_mode~.txt" "$work/good-list.txt"
head -c 40 "$work/good-list.txt" >"$work/damaged-list.txt"
printf 'not a list\n' >>"$work/damaged-list.txt"
python3 - "$work/good-list.txt" "$work/damaged-entry-list.txt" "$work/two-entry-list.txt" <<'PYTHON'
import sys
lines = open(sys.argv[1], encoding="latin-1").read().split("\n")
entry = lines[2:11]
damaged = entry[:7] + ["2" + entry[7][1:]] + entry[8:]
open(sys.argv[2], "w", encoding="latin-1").write("\n".join(lines[:1] + ["2"] + entry + damaged) + "\n")
older = entry[:8] + ["older"]
open(sys.argv[3], "w", encoding="latin-1").write("\n".join(lines[:1] + ["2"] + entry + older) + "\n")
PYTHON

server_log=$work/server.txt
python3 scripts/web_server.py 0 "$work/site" >"$server_log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$server_log" ] && break; sleep 0.1; done
url=$(head -n 1 "$server_log")

timeout -k 10 1200 node tests/web/web-checks.mjs "$driver" "$url" "$work/web" \
  replay "${replays[@]}" drop "$work/site/cases/screens/sheet.png" \
  list "$work/good-list.txt" "$work/damaged-list.txt" "$work/damaged-entry-list.txt" "$work/site/cases/screens/sheet.png" \
  earlier "$work/two-entry-list.txt" "$work/damaged-entry-list.txt" "$work/site/cases/screens/sheet.png" \
  storage "$work/site/cases/screens/sheet.png" export "$work/strip.png" "$work/linux/shown" names \
  tabs "$work/site/cases/screens/sheet.png" together together-a together-b offline "$work/site" ||
  fail "the page's checks (above)"

for name in $(printf '%s\n' "${replays[@]}" | tr '+' '\n' | cut -d: -f1) offline-save offline-load; do
  if diff -r "$work/linux/${name#offline-}" "$work/web/$name" -x stderr.txt >"$work/$name.diff"; then
    echo "same: $name ($(find "$work/web/$name" -type f | wc -l) files, exit $(cat "$work/web/$name/exit.txt"))"
  else
    fail "the page and Linux differ on $name:"
    head -n 20 "$work/$name.diff" >&2
  fi
done
grep -qx 'screen 1 sheet sheet.png' "$work/web/drop.txt" 2>/dev/null || fail "a dropped sheet did not reach the confirm screen"

# The page's downloads against the command line's export of the setup it played.
# The page exports what it plays: looping (play state 3) at the slider's starting speed, its first
# entry held x2, forward and back.
if [ -f "$work/web/export-setup.txt" ]; then
  read -r grid order cell offset gap play pingpong <"$work/web/export-setup.txt"
  [ "$grid $order $cell $offset $gap $play $pingpong" = "4x2 3:2,1,8 63x64 2,0 0,0 3 1" ] ||
    fail "the page played $grid $order (cells $cell, offset $offset, gap $gap, play state $play, ping-pong $pingpong), not 4x2 3:2,1,8 of 63x64 after 2,0, 3, 1"
  mkdir -p "$work/linux-export"
  cp docs/sample-sheet.png "$work/linux-export/strip.png"
  for out in animation.gif animation.webp animation.apng strip-export.png atlas.json; do
    (cd "$work/linux-export" && timeout -k 5 120 "$linux_kavrin" --export "$out" strip.png --grid "$grid" --cell "$cell" \
      --offset "$offset" --gap "$gap" --order "$order" --pingpong) ||
      fail "LINUX_KAVRIN --export $out"
  done
  cmp "$work/web/export/strip.gif" "$work/linux-export/animation.gif" || fail "the page's GIF differs"
  cmp "$work/web/export/strip.webp" "$work/linux-export/animation.webp" || fail "the page's WebP differs"
  cmp "$work/web/export/strip.apng" "$work/linux-export/animation.apng" || fail "the page's APNG differs"
  cmp "$work/web/export/strip.strip.png" "$work/linux-export/strip-export.png" || fail "the page's PNG strip differs"
  mkdir -p "$work/web/atlas"
  python3 -m zipfile -e "$work/web/export/strip-atlas.zip" "$work/web/atlas" || fail "the page's atlas zip does not open"
  cmp "$work/web/atlas/strip.json" "$work/linux-export/atlas.json" || fail "the page's atlas JSON differs"
  cmp "$work/web/atlas/strip.png" docs/sample-sheet.png || fail "the page's atlas zip holds another sheet"
else
  fail "no setup was played for the exports"
fi

echo "web-checks: build $((built - started)) s, checks $((SECONDS - built)) s"
[ "$failures" -eq 0 ] || exit 1
echo "Web checks: all passed"
