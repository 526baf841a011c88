#!/usr/bin/env bash
# Runs the Windows comparison's export cases (tests/windows/compare-with-linux.sh ... exports)
# many times in one new Wine prefix, first with the processors idle, then with every processor
# kept busy, and counts the runs where kavrin.exe under Wine and the Linux kavrin differ:
#   scripts/windows-export-stress.sh [RUNS [SERVER]]
# RUNS of each kind, 100 by default. SERVER is persistent (one wineserver for the whole
# stress, as tests/windows/run-windows-checks.sh keeps one for the checks; the default) or
# lingering (each case finds the server the one before left, which stops a few seconds after
# its last program, or starts one).
# Builds what is missing (build/kavrin, and kavrin.exe with scripts/build-windows.sh). Each
# case's standard error, Wine's own error messages included (WINEDEBUG keeps them), is kept
# for every run in build-windows/export-stress-SERVER/run-KIND-N/; a run where both sides agreed keeps
# only those. Prints the figures as NAME VALUE lines; ends non-zero when any run differed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100}
server=${2:-persistent}
case $server in persistent | lingering) ;; *) echo "SERVER is persistent or lingering" >&2; exit 2 ;; esac

source scripts/builds.sh
build_program_when_missing
scripts/build-windows.sh >/dev/null
linux_kavrin=$PWD/build/kavrin

stress=$PWD/build-windows/export-stress-$server
export WINEPREFIX=$stress/prefix
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=C
unset DISPLAY WAYLAND_DISPLAY
bounded() { timeout -k 5 "$@"; }
stop_wine() { bounded 30 wineserver -k 2>/dev/null || true; }

# Programs keeping the processors busy, each stopped with SIGTERM, a short wait, then SIGKILL.
loaders=()
stop_loaders() {
  local pid
  [ ${#loaders[@]} -gt 0 ] || return 0
  kill -TERM "${loaders[@]}" 2>/dev/null || true
  sleep 1
  for pid in "${loaders[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  loaders=()
}
start_loaders() {
  local i
  for i in $(seq 1 "$(nproc)"); do
    timeout -k 5 7200 sh -c 'while :; do :; done' &
    loaders+=($!)
  done
}
trap 'stop_loaders; stop_wine' EXIT

if [ -d "$WINEPREFIX" ]; then stop_wine; fi
rm -rf "$stress"
mkdir -p "$WINEPREFIX"
[ "$server" = persistent ] && bounded 30 wineserver -p
bounded 300 wine wineboot --init >"$stress/wineboot.log" 2>&1

# The same unpacked zip as the checks run.
zip=$(ls build-windows/kavrin-*-windows-x64.zip)
python3 -m zipfile -e "$zip" "$stress/unpacked"
exe=$(ls "$stress"/unpacked/*/kavrin.exe)

differed=0
for kind in idle loaded; do
  [ "$kind" = loaded ] && start_loaders
  kind_differed=0
  for run in $(seq 1 "$runs"); do
    work=$stress/run-$kind-$run
    mkdir -p "$work"
    if tests/windows/compare-with-linux.sh "$linux_kavrin" "$exe" "$work" exports >"$work/compare.log" 2>&1; then
      find "$work/results" -mindepth 1 -maxdepth 1 ! -name '*.stderr' -exec rm -rf {} +
    else
      kind_differed=$((kind_differed + 1))
      echo "run $kind $run differed (kept in $work):" >&2
      grep -A 60 '^DIFFERENT' "$work/compare.log" >&2 || tail -n 40 "$work/compare.log" >&2
    fi
  done
  stop_loaders
  echo "export_stress_${server}_${kind}_runs $runs runs"
  echo "export_stress_${server}_${kind}_differed $kind_differed runs"
  differed=$((differed + kind_differed))
done
[ "$differed" -eq 0 ]
