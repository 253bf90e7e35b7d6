#!/usr/bin/env bash
# The soak run of the real program under a private Xvfb (tests/e2e/soak.cpp): 5,000 catalogued
# scans at 25 a second with the tone on, while the service replaces a 20 MB catalogue again and
# again. About four minutes. Prints its figures; exits non-zero when the program fell, a scan
# was lost or doubled, or memory or threads kept growing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BRIVATAG_BUILD:-$root/build}
cmake --build "$build" --target e2e_soak -j"${BRIVATAG_JOBS:-2}"
"$build/tests/e2e/e2e_soak" "$@"
