# The builds the tests and scripts run in, sourced from the checkout's top
# folder by test.sh and the scripts.

# The normal build's program alone, for the scripts that only run it.
build_program_when_missing() {
  if [ ! -x build/kavrin ]; then
    scripts/ensure-packages.sh build
    cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j2 --target kavrin
  fi
}

build_normal() {
  cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j2
}

# AddressSanitizer + UndefinedBehaviorSanitizer.
build_sanitized() {
  cmake -G Ninja -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_SANITIZE=ON -DKAVRIN_BENCH=OFF >/dev/null
  cmake --build build-asan -j2
}

# What the sanitizer build's tests run with: leak checking on, and any report
# fails the run. The suppressions' path is quoted: the checkout's path may hold
# blanks, which would end the value.
sanitizer_environment() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86
  export LSAN_OPTIONS="suppressions='$PWD/tests/lsan.supp':print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}
