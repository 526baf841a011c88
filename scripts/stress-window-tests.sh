#!/usr/bin/env bash
# Runs the window tests (Xvfb, openbox, xdotool and the real window) N times in
# a row in the normal and in the sanitizer build, two at a time as the test
# command runs them, and prints each run's failures:
#   scripts/stress-window-tests.sh N
# The log of a run with failures stays in BUILD/stress-window-tests/. Ends
# non-zero when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:?usage: scripts/stress-window-tests.sh N}
scripts/ensure-packages.sh test
source scripts/builds.sh
build_normal
build_sanitized

window_tests='^(Window|FollowWindow|DesktopIdentity)\.'

# stress BUILD_DIR NAME: fails when any run had a failure.
stress() {
  local dir=$1 name=$2 run log failures failed_runs=0
  mkdir -p "$dir/stress-window-tests"
  for run in $(seq 1 "$runs"); do
    log="$dir/stress-window-tests/run-$run.log"
    ctest --test-dir "$dir" -R "$window_tests" -j2 --output-on-failure >"$log" 2>&1 || true
    failures=$(grep -oE '[0-9]+ tests failed out of [0-9]+' "$log" | cut -d' ' -f1 || true)
    if [ "${failures:-}" = 0 ]; then
      echo "$name run $run: no failures"
      rm "$log"
    else
      failed_runs=$((failed_runs + 1))
      echo "$name run $run: ${failures:-unknown} failed (log: $log)"
      sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
    fi
  done
  echo "$name: $failed_runs of $runs runs had failures"
  [ "$failed_runs" -eq 0 ]
}

status=0
stress build normal || status=1
(sanitizer_environment && stress build-asan sanitizer) || status=1
exit "$status"
