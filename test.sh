#!/usr/bin/env bash
# Installs what is missing, builds Kavrin and runs every test, in four stages:
#   normal suite     the normal build's tests (ctest)
#   Windows checks   Kavrin built for Windows and checked under Wine against the Linux build
#                    (tests/windows/run-windows-checks.sh); KAVRIN_WINDOWS=0 skips them
#   web checks       Kavrin built for the web and checked in headless Chromium against the
#                    Linux build (tests/web/run-web-checks.sh); KAVRIN_WEB=0 skips them
#   sanitizer suite  every test again in a build with AddressSanitizer and
#                    UndefinedBehaviorSanitizer (leak checking on)
# Every stage runs whatever the others gave; the Windows and web checks need the normal build,
# and are skipped, saying so, when it failed. The end is a summary, one line per stage, and a
# closing line alone:
#   stages: N passed, N failed, N skipped
# The run exits 0 when no stage failed. Each stage's output is also kept in
# build-stages/STAGE.log.
#
# KAVRIN_TEST_STAGES=FILE is sourced after the stages are defined, and may define them anew:
# the check of this summary (tests/stages/) runs it with stand-in stages.
set -uo pipefail
cd "$(dirname "$0")"
logs=$PWD/build-stages

stage_normal() {
  scripts/ensure-packages.sh test
  source scripts/builds.sh
  build_normal
  ctest --test-dir build --output-on-failure -j2
}

stage_windows() {
  tests/windows/run-windows-checks.sh build/kavrin
}

stage_web() {
  scripts/ensure-packages.sh web
  tests/web/run-web-checks.sh build/kavrin
}

stage_sanitizer() {
  source scripts/builds.sh
  build_sanitized
  sanitizer_environment
  ctest --test-dir build-asan --output-on-failure -j2
}

# What the Windows and web checks compare with.
normal_build_usable() { [ -x build/kavrin ] && [ -x build/tests/kavrin_unit_tests ]; }

if [ -n "${KAVRIN_TEST_STAGES:-}" ]; then
  # shellcheck source=/dev/null
  source "$KAVRIN_TEST_STAGES"
fi

summary=()
passed=0
failed=0
skipped=0

# The tests whose figures need the processors to themselves (those labelled alone in
# tests/CMakeLists.txt), in a stage's log: how many ran (passed or failed) and how many skipped.
alone_tests_figures() {
  local build=$1 log=$2 names ran=0 skipped_alone=0 name result
  [ -f "$build/CTestTestfile.cmake" ] || return 0
  names=$(ctest --test-dir "$build" -N -L '^alone$' | sed -n 's/^ *Test *#[0-9]*: //p')
  [ -n "$names" ] || return 0
  while read -r name; do
    result=$(grep -F -- " $name ." "$log" | tail -n 1)
    case $result in
      "") ;;
      *Skipped*) skipped_alone=$((skipped_alone + 1)) ;;
      *) ran=$((ran + 1)) ;;
    esac
  done <<<"$names"
  echo "; real-window timing tests: $ran ran, $skipped_alone skipped"
}

# run_stage NAME LABEL [BUILD]: runs stage_NAME in a shell of its own that stops at its first failing
# command, its output shown and kept in the stage's log.
run_stage() {
  local name=$1 label=$2 build=${3:-} start=$SECONDS status minutes seconds extra=""
  echo "===== $label"
  mkdir -p "$logs"
  (set -e; "stage_$name") 2>&1 | tee "$logs/$name.log"
  status=${PIPESTATUS[0]}
  minutes=$(((SECONDS - start) / 60))
  seconds=$(((SECONDS - start) % 60))
  [ -n "$build" ] && extra=$(alone_tests_figures "$build" "$logs/$name.log")
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    summary+=("$(printf '%-16s passed   %dm %02ds%s' "$label" $minutes $seconds "$extra")")
  else
    failed=$((failed + 1))
    summary+=("$(printf '%-16s FAILED   %dm %02ds (exit %d; %s)%s' "$label" $minutes $seconds \
      "$status" "${logs#"$PWD"/}/$name.log" "$extra")")
  fi
}

skip_stage() {
  local label=$1 why=$2
  skipped=$((skipped + 1))
  summary+=("$(printf '%-16s skipped  %s' "$label" "$why")")
}

run_stage normal "normal suite" build
if [ "${KAVRIN_WINDOWS:-1}" = 0 ]; then
  skip_stage "Windows checks" "KAVRIN_WINDOWS=0"
elif ! normal_build_usable; then
  skip_stage "Windows checks" "no normal build to compare with (the normal suite's build failed)"
else
  run_stage windows "Windows checks"
fi
if [ "${KAVRIN_WEB:-1}" = 0 ]; then
  skip_stage "web checks" "KAVRIN_WEB=0"
elif ! normal_build_usable; then
  skip_stage "web checks" "no normal build to compare with (the normal suite's build failed)"
else
  run_stage web "web checks"
fi
run_stage sanitizer "sanitizer suite" build-asan

echo "===== stages"
printf '%s\n' "${summary[@]}"
echo "stages: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
