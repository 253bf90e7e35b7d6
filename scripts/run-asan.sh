#!/usr/bin/env bash
# Builds the unit and widget tests (CTest label "unit") with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs them: CMakePresets.json's "asan" presets hold
# the flags and the sanitizers' options. Exits non-zero on a failed test or on any sanitizer
# report (a report fails the test even when every assertion held).
#   BRIVATAG_JOBS   parallel compile jobs and tests (default: 2)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BRIVATAG_JOBS:-2}
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"
