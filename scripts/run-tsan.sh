#!/usr/bin/env bash
# Builds the threaded tests, the snapshot and sync loop's and the scan detector's, with
# ThreadSanitizer in build-tsan/ and runs them.
# Exits non-zero on a failed test or on any ThreadSanitizer report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIVATAG_TESTS=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target cloud_sync_test app_scan_detector_threads_test -j"$(nproc)"
# A report fails the run even when every assertion held.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
"$build/tests/cloud/cloud_sync_test"
"$build/tests/app/app_scan_detector_threads_test"
