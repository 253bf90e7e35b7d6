#!/usr/bin/env bash
# Builds the threaded tests (CTest label "threads": the snapshot and sync loop's and the scan
# detector's) with ThreadSanitizer in build-tsan/ and runs them: CMakePresets.json's "tsan"
# presets hold the flags and the options. Exits non-zero on a failed test or on any
# ThreadSanitizer report.
#   BRIVATAG_JOBS   parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"${BRIVATAG_JOBS:-$(nproc)}"
ctest --preset tsan
