#!/usr/bin/env bash
# Builds the catalogue fuzz target with clang in a build folder of its own and runs it for about a
# minute from the seed corpus. Exits non-zero when the fuzzer finds a crash (the input is left in
# the build folder as crash-*). Installs nothing: scripts/install-deps.sh does that.
# FUZZ_SECONDS and FUZZ_BUILD_DIR override the defaults.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

# CMakePresets.json's "fuzz" preset, in FUZZ_BUILD_DIR when that is set.
cd "$root"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzz_catalogue

# New inputs go to the working corpus (first folder); the seeds stay as they are.
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
"$build/tests/fuzz/fuzz_catalogue" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/" \
    "$corpus" "$root/tests/fuzz/corpus"
