#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build-fuzz/ (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for SECONDS.
#   scripts/fuzz.sh SECONDS [TARGET...]    default: every target
# Each target's corpus grows in build-fuzz/corpus/TARGET, seeded from
# fuzz/seeds/TARGET and, for the image targets, the shared test images beside
# this checkout. A finding is written to build-fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift

scripts/ensure-packages.sh build
# clang and its libFuzzer runtime (libclang-rt-dev is only recommended by clang).
links_fuzzer() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null
}
if ! command -v clang++ >/dev/null || ! links_fuzzer; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
  else
    echo "The fuzz targets need clang; install it with: sudo apt-get install -y clang libclang-rt-dev" >&2
    exit 1
  fi
fi

CC=clang CXX=clang++ cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRIN_FUZZ=ON -DKAVRIN_TESTS=OFF -DKAVRIN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

shared=$(cd .. && pwd)/shared/testimages
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-fuzz/findings build-fuzz/logs
# Targets that need files of their own make them here, in memory where there is room.
TMPDIR=$(mktemp -d /dev/shm/kavrin-fuzz-XXXXXX 2>/dev/null || mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
failed=()
for target in "${targets[@]}"; do
  # Absolute paths: a target may work in a folder of its own.
  corpus=$PWD/build-fuzz/corpus/$target
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$target" ] && seeds+=("$PWD/fuzz/seeds/$target")
  case $target in
    *image* | *tga*)
      if [ -d "$shared" ]; then
        seeds+=("$shared")
      else
        echo "No shared test images at $shared: $target starts from its own seeds only"
      fi
      ;;
  esac
  echo "== $target: $seconds s"
  # Only the first folder takes new inputs; the seed folders are read.
  if ! build-fuzz/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2560 \
    -artifact_prefix="$PWD/build-fuzz/findings/$target-" "$corpus" "${seeds[@]}" >"build-fuzz/logs/$target.log" 2>&1; then
    failed+=("$target")
  fi
  grep -E '^#[0-9]+\s+DONE|stat::number_of_executed_units|ERROR|SUMMARY' "build-fuzz/logs/$target.log" || true
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings in: ${failed[*]} (see build-fuzz/findings/ and build-fuzz/logs/)" >&2
  exit 1
fi
echo "No findings."
