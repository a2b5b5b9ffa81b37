#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole suite there. Extra arguments go to ctest
# (e.g. -R name). Tests that measure memory skip themselves in this build;
# every test's time limit is three times its normal one.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DDVDSTUDIO_SANITIZE=ON >/dev/null
cmake --build build-asan --parallel "$jobs"
# Leaks are left out: Qt, fontconfig and the codecs keep caches for the
# process's lifetime, which would drown real faults.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd build-asan
ctest --output-on-failure --parallel "${CTEST_JOBS:-$jobs}" --timeout 1800 "$@"
