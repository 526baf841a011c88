#!/usr/bin/env bash
# Runs the tests that start the program or preload a library once more from a
# copy of the build (not rebuilt) in a private folder (mode 0700, as a home
# folder or `mktemp -d` is) whose path holds a blank and Japanese: a checkout
# may lie anywhere, and no test may lean on where the build was made.
#   tests/relocated/run_copied_build.sh SOURCE_DIR BUILD_DIR SHARED_DIR TEST_PROGRAM FILE...
# TEST_PROGRAM and the FILEs it needs are copied each to its place relative to
# BUILD_DIR; SHARED_DIR (../shared beside the checkout) is copied when it exists.
set -euo pipefail
source=$1
build=$2
shared=$3
tests=${4#"$build"/}
shift 3

# One test of each way the tests start the program: a replay run, a run as
# another user, the two fault libraries, the build with the save seams, a live
# replay, the shared checker, a window and one under a window manager.
filter='SaveFaults.EveryWriteFsyncAndRenameCanFail:SaveFaults.ReadOnlyFolder:ImageArgument.*:ReplaceMemory.*'
filter+=':Follow.ReloadWithoutMemoryKeepsTheOldSheet:LoadBanner.*:CommandLine.*:Shell.ReplayContractOfTheSharedChecker'
filter+=':ConcurrentSaves.ASaveWhileAnotherRunsWaitsAndKeepsBothEntries:Language.*'
filter+=':Window.RealWindowSwitchesBackgroundAndEndsOnEscape:DesktopIdentity.WindowHasTheClassOfTheDesktopEntryAndAnIcon'

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"
place="$private/私の フォルダ"
for file in "$@"; do
  relative=${file#"$build"/}
  mkdir -p "$place/build/$(dirname "$relative")"
  cp -p "$file" "$place/build/$relative"
done
if [ -d "$shared" ]; then
  cp -rL "$shared" "$place/shared"
  export KAVRIN_SHARED_DIR="$place/shared"
else
  unset KAVRIN_SHARED_DIR
fi
# The sanitizer build's leak suppressions, named by the test command inside the checkout.
if [[ ${LSAN_OPTIONS:-} == *"$source/"* ]]; then
  mkdir -p "$place/checkout/tests"
  cp "$source/tests/lsan.supp" "$place/checkout/tests/"
  export LSAN_OPTIONS=${LSAN_OPTIONS//"$source/"/"$place/checkout/"}
fi

# Started from inside the copy. Where it may (as root), the original build,
# shared folder and checkout are hidden from it in a mount namespace of its
# own, so that a path to them compiled into the tests fails here rather than
# quietly reaching the originals.
cd "$place"
run=("build/$tests" --gtest_filter="$filter")
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  hidden=("$build")
  [ -d "$shared" ] && hidden+=("$shared")
  hidden+=("$source")
  # shellcheck disable=SC2016
  exec unshare --mount -- bash -c 'set -e; count=$1; shift
    for ((i = 0; i < count; i++)); do mount -t tmpfs -o size=64k,mode=000 hidden "$1"; shift; done
    exec "$@"' hide "${#hidden[@]}" "${hidden[@]}" "${run[@]}"
fi
echo "note: the original build stays in sight (hiding it needs root)"
"${run[@]}"
