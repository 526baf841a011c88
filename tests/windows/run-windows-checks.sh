#!/usr/bin/env bash
# Builds Kavrin for Windows and checks it under Wine against the Linux build:
#   tests/windows/run-windows-checks.sh LINUX_KAVRIN
# - scripts/build-windows.sh: kavrin.exe and the zip (the libraries from their cache);
# - the unit tests that start no process, built for Windows and run under Wine;
# - the zip unpacked into an empty folder: its kavrin.exe says its version, exits 2 on an
#   unknown option, carries its version and manifest, hands every state dump to a pipe,
#   names the faces it looked for and exits 1 when copied alone without its face, and gives
#   the same state dumps, screenshots, saved list and exported files as LINUX_KAVRIN
#   (compare-with-linux.sh), saved lists compared with their line ends made alike (CR LF
#   on Windows), each side reading the list the other saved; and each way an export fails
#   exits 1 saying why, as on Linux (export-failures.sh).
#   The Wine prefix is new, so it holds no Japanese face: the texts are drawn with the
#   face the zip carries;
# - the unpacked kavrin.exe saving while a second program holds the list open without delete
#   sharing (save-past-reader.sh);
# - the unpacked kavrin.exe in a real window under Xvfb and openbox: a file dragged from a
#   GTK source reaches the confirm screen, one click on はい the split screen (the Linux
#   build's window test Window.UnderWine*, next to LINUX_KAVRIN in tests/).
# Every Wine run has a time limit (SIGTERM, then SIGKILL a few seconds on); the prefix's
# wineserver is one for all the headless runs, stopped at the end, however the checks end.
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_kavrin=$(realpath "$1")
started=$SECONDS

scripts/build-windows.sh
cmake --build build-windows -j2 --target kavrin_windows_unit_tests kavrin_list_holder
built=$SECONDS

work=$PWD/build-windows/wine-checks
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=C
# Runs without a display use the program's headless backend.
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { timeout -k 5 30 wineserver -k 2>/dev/null || true; }
if [ -d "$WINEPREFIX" ]; then stop_wine; fi
rm -rf "$work"
mkdir -p "$work"
trap stop_wine EXIT
bounded() { timeout -k 5 "$@"; }

# One wineserver for every headless run, started before the prefix is made and kept until
# the end: a server left by a run stops a few seconds after its last program, which may be
# just as the next run starts.
mkdir -p "$WINEPREFIX"
bounded 30 wineserver -p
bounded 300 wine wineboot --init >"$work/wineboot.log" 2>&1
prefix_made=$SECONDS

echo "== unit tests under Wine"
# The tests find IPAGothic beside their exe, as kavrin.exe does.
cp build-windows/ipag.ttf build-windows/tests/
# The shared test images, when this checkout has them beside it, as for the Linux tests.
if [ -d ../shared/testimages ]; then
  KAVRIN_SHARED_DIR=$(realpath ../shared)
  export KAVRIN_SHARED_DIR
fi
(cd build-windows/tests && bounded 900 wine kavrin_windows_unit_tests.exe --gtest_brief=1)

echo "== the zip, unpacked into an empty folder"
zip=$(ls build-windows/kavrin-*-windows-x64.zip)
python3 -m zipfile -e "$zip" "$work/unpacked"
exe=$(ls "$work"/unpacked/*/kavrin.exe)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version=$(bounded 120 wine "$exe" --version)
expected="kavrin $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)"
[ "$version" = "$expected" ] || fail "--version printed '$version', not '$expected'"
status=0
bounded 120 wine "$exe" --bogus >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--bogus exited $status, not 2"
# The resources: the version's product name (UTF-16 in the exe) and the manifest's DPI awareness.
strings -el "$exe" | grep -qx 'Kavrin' || fail "no version resource naming the product"
grep -q 'PerMonitorV2' "$exe" || fail "no manifest with per-monitor DPI awareness"
# Alone in a folder, in a prefix without a Japanese face, it names what is missing and exits 1.
mkdir -p "$work/alone"
cp "$exe" "$work/alone/"
status=0
message=$(cd "$work/alone" && bounded 120 wine kavrin.exe --replay - </dev/null 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "without a face it exited $status, not 1"
[[ $message == *"no Japanese font"*ipag.ttf*msgothic.ttc* ]] || fail "without a face it said: $message"
# A harness reading a pipe sees every state dump.
dumps=$(printf 'state\nframe\nstate\n' | bounded 120 wine "$exe" --replay - | grep -c '"screen"' || true)
[ "$dumps" -eq 2 ] || fail "a pipe got $dumps state dumps of 2"

tests/windows/compare-with-linux.sh "$linux_kavrin" "$exe" "$work" || fail "Linux and Windows differ"

echo "== every failing export says why"
tests/windows/export-failures.sh "$linux_kavrin" "$exe" "$work" || fail "a failing export under Wine"

echo "== a save while another program holds the list"
tests/windows/save-past-reader.sh "$exe" build-windows/tests/kavrin_list_holder.exe "$work" ||
  fail "a save past a program holding the list"

echo "== a real window under Wine"
# The runs above had no display, so the prefix's wineserver holds a desktop without
# one: a program started beside it cannot make a window. A new one starts with the
# test's display.
stop_wine
KAVRIN_WINDOWS_EXE=$exe bounded 300 "$(dirname "$linux_kavrin")/tests/kavrin_unit_tests" \
  --gtest_filter='Window.UnderWine*' --gtest_brief=1 || fail "the window under Wine"
finished=$SECONDS
finished=$SECONDS

echo "windows-checks: build $((built - started)) s, Wine prefix $((prefix_made - built)) s," \
  "checks under Wine $((finished - prefix_made)) s"
[ "$failures" -eq 0 ] || exit 1
echo "Windows checks: all passed"
