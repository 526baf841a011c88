#!/usr/bin/env bash
# Runs test.sh with stand-in stages (KAVRIN_TEST_STAGES) that each leave a mark and pass or
# fail as a case says, and checks that every stage ran or was skipped as it should, the
# summary's line for each stage, the closing line and the exit status.
#   tests/stages/check_summary.sh TEST_SH
set -uo pipefail
test_sh=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=C
failures=0
fail() {
  echo "FAIL: $case_name: $*" >&2
  failures=$((failures + 1))
}

# The stand-in stages: each writes its name to the marks file and fails when named in
# FAILING_STAGES; the normal build counts as usable unless NO_NORMAL_BUILD is set.
cat >"$work/stages.sh" <<'STAGES'
logs=$STAND_IN_WORK/logs
stand_in() {
  echo "$1" >>"$STAND_IN_WORK/marks"
  echo "stand-in $1 stage"
  [[ " $FAILING_STAGES " != *" $1 "* ]]
}
stage_normal() { stand_in normal; }
stage_windows() { stand_in windows; }
stage_web() { stand_in web; }
stage_sanitizer() { stand_in sanitizer; }
normal_build_usable() { [ -z "$NO_NORMAL_BUILD" ]; }
STAGES

# name | failing stages | environment | stages that run | exit | summary lines (by ;) | closing line
cases=(
  "normal fails, the rest still run|normal||normal windows web sanitizer|1|normal suite     FAILED;Windows checks   passed;web checks       passed;sanitizer suite  passed|stages: 3 passed, 1 failed, 0 skipped"
  "Windows fails, web switched off|windows|KAVRIN_WEB=0|normal windows sanitizer|1|Windows checks   FAILED;web checks       skipped  KAVRIN_WEB=0;sanitizer suite  passed|stages: 2 passed, 1 failed, 1 skipped"
  "all pass, Windows switched off||KAVRIN_WINDOWS=0|normal web sanitizer|0|normal suite     passed;Windows checks   skipped  KAVRIN_WINDOWS=0|stages: 3 passed, 0 failed, 1 skipped"
  "no normal build: nothing to compare with|normal|NO_NORMAL_BUILD=1|normal sanitizer|1|Windows checks   skipped  no normal build;web checks       skipped  no normal build;sanitizer suite  passed|stages: 1 passed, 1 failed, 2 skipped"
  "sanitizer fails last|sanitizer||normal windows web sanitizer|1|sanitizer suite  FAILED|stages: 3 passed, 1 failed, 0 skipped"
)

for row in "${cases[@]}"; do
  IFS='|' read -r case_name failing environment expected_runs expected_exit lines closing <<<"$row"
  rm -rf "$work/marks" "$work/logs"
  status=0
  env STAND_IN_WORK="$work" FAILING_STAGES="$failing" NO_NORMAL_BUILD= KAVRIN_WINDOWS=1 KAVRIN_WEB=1 \
    KAVRIN_TEST_STAGES="$work/stages.sh" $environment timeout -k 5 60 bash "$test_sh" >"$work/out" 2>&1 || status=$?
  if [ ! -s "$work/marks" ]; then
    fail "no stand-in stage ran: test.sh did not take KAVRIN_TEST_STAGES"
    continue
  fi
  runs=$(paste -sd' ' "$work/marks")
  [ "$runs" = "$expected_runs" ] || fail "stages run: '$runs', not '$expected_runs'"
  [ "$status" -eq "$expected_exit" ] || fail "exit $status, not $expected_exit"
  IFS=';' read -r -a expected_lines <<<"$lines"
  for line in "${expected_lines[@]}"; do
    grep -qF -- "$line" "$work/out" || fail "no summary line starting '$line'"
  done
  last=$(tail -n 1 "$work/out")
  [ "$last" = "$closing" ] || fail "the closing line is '$last', not '$closing'"
  for stage in $expected_runs; do
    grep -qx "stand-in $stage stage" "$work/logs/$stage.log" 2>/dev/null || fail "no log of the $stage stage kept"
  done
  [ "$failures" -eq 0 ] || cat "$work/out" >&2
done

[ "$failures" -eq 0 ] && echo "every case of the stage summary holds (${#cases[@]})"
exit $((failures > 0))
