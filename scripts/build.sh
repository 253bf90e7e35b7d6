#!/usr/bin/env bash
# Configures and builds the program, its tests and the benchmarks in build/ (CMakePresets.json's
# "default" preset; extra cmake arguments pass through to the configure step).
#   BRIVATAG_JOBS   parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default "$@" >/dev/null
cmake --build --preset default -j"${BRIVATAG_JOBS:-$(nproc)}"
