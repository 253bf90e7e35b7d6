#!/usr/bin/env bash
# The whole test suite, as CI runs it: installs what is needed, builds the program, its tests and
# the benchmarks with warnings as errors (the "default" preset), then runs each stage: the wine
# tests once without the Windows program (all must report skipped), the formatting and
# shell-script checks, the fuzz run, the unit and widget tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the ThreadSanitizer run, the Windows program and
# its tests under wine, the soak run of the real program, the CTest suite (the package test
# included: it installs the .deb on this machine) and each benchmark once, briefly.
# Ends with a table of the stages and their times, then the line CI reads:
#   tests: N passed, N failed
# (CTest's tests that passed; CTest's tests that failed after their one rerun, plus failed stages).
# Exits non-zero when anything fails.
#   BRIVATAG_JOBS   parallel compile jobs (default: the number of cores)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
build=$root/build

stages=()
failed=()
# stage NAME COMMAND...: runs one stage, timed; its exit code decides.
stage() {
    local name=$1 start result
    shift
    echo "=== $name"
    start=$(date +%s)
    if "$@"; then result=passed; else result=FAILED; failed+=("$name"); fi
    stages+=("$(printf '%-20s %6ss  %s' "$name" "$(($(date +%s) - start))" "$result")")
    [ "$result" = passed ]
}
# gate SCRIPT: a stage that is one of the scripts beside this one; a missing script fails.
gate() {
    if [ -f "$root/scripts/$1" ]; then
        stage "$1" bash "$root/scripts/$1"
    else
        stage "$1" missing_script "$1"
    fi
}
missing_script() {
    echo "run-tests: scripts/$1 is missing"
    return 1
}

ctest_total=0
ctest_failed=0
ctest_skipped=0
run_ctest() {
    local log=$build/ctest-output.txt
    # The package test installs and removes the package on this machine: asked for here only. As
    # a user with sudo, sudo asks once now, so that the test can use it; as root nothing is asked.
    export BRIVATAG_PACKAGE_TEST=1
    if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then
        sudo -v || echo "no sudo: the package test will be skipped"
    fi
    # The Windows end-to-end tests (label "wine") ran in run-windows-tests.sh, after their build.
    (cd "$build" && ctest -LE wine --output-on-failure -j2 --timeout 600) 2>&1 | tee "$log"
    local code=${PIPESTATUS[0]}
    ctest_total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
    ctest_failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
    ctest_skipped=$(grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$log")
    if [ -z "$ctest_total" ]; then
        echo "run-tests: ctest did not run to its summary"
        ctest_total=0
        return 1
    fi
    [ "$code" -eq 0 ] && return 0
    # The end-to-end tests drive real X programs on a loaded machine: a failed one runs once more,
    # and the rerun is reported, so an intermittent failure stays visible without failing alone.
    echo "=== ctest: rerunning the failed tests once"
    grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Not Run|Exception|Subprocess)' \
        "$log" | sed 's/^/    first run failed: /'
    (cd "$build" && ctest --output-on-failure --rerun-failed --timeout 600) 2>&1 | tee "$log.rerun"
    code=${PIPESTATUS[0]}
    ctest_failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log.rerun" | tail -1)
    [ -n "$ctest_failed" ] || ctest_failed=$ctest_total
    return "$code"
}

# A developer's plain `ctest --test-dir build` has no Windows program: there the wine tests must
# report skipped, with their reason, and never fail or crash. Proved on every run, before the
# Windows program is built, with an empty folder in its place.
wine_tests_skip_cleanly() {
    local empty log=$build/ctest-wine-skips.txt code total skipped
    empty=$(mktemp -d)
    (cd "$build" && env -u BRIVATAG_WINE_REQUIRED BRIVATAG_WINDOWS_DIST="$empty" \
        BRIVATAG_TEST_POS="$empty/brivatag_test_pos.exe" ctest -L wine --timeout 300) >"$log" 2>&1
    code=$?
    rmdir "$empty"
    cat "$log"
    total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
    skipped=$(grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$log")
    if [ "$code" -ne 0 ] || [ -z "$total" ] || [ "$total" -eq 0 ] || [ "$skipped" -ne "$total" ]; then
        echo "run-tests: without the Windows program the wine tests must all report skipped" \
            "(exit $code, ${skipped:-0} of ${total:-0} skipped)"
        return 1
    fi
}

# Each benchmark once with few repetitions (the arguments of each file's Usage line), so that none
# stops building or running unnoticed. The Windows one needs the program run-windows-tests.sh built.
run_benchmarks() {
    local bench=$build/bench result=0
    timeout 600 "$bench/bench_catalogue_load" 1 || result=1
    timeout 600 "$bench/bench_on_key" 1 || result=1
    timeout 600 "$bench/bench_card_render" 1 || result=1
    timeout 600 "$bench/bench_ui_latency" 3 2 || result=1
    timeout 900 "$bench/bench_ui_latency" photos 4 2 || result=1
    # Without dist/windows the Windows stage has failed already, and says why.
    if [ -f "$root/dist/windows/brivatag/brivatag.exe" ]; then
        timeout 900 "$bench/bench_wine_latency" 3 1 || result=1
    else
        echo "run-tests: bench_wine_latency not run: dist/windows is not built"
    fi
    return "$result"
}

stage install-deps bash "$root/scripts/install-deps.sh" || exit 1
stage build bash "$root/scripts/build.sh" || exit 1
stage wine-skips wine_tests_skip_cleanly
for script in run-checks.sh run-fuzz.sh run-asan.sh run-tsan.sh run-windows-tests.sh run-soak.sh; do
    gate "$script"
done
stage ctest run_ctest
stage benchmarks run_benchmarks

echo "=== stages"
printf '%s\n' "${stages[@]}"
echo "ctest: ${ctest_total:-0} tests, ${ctest_skipped} skipped"
[ ${#failed[@]} -eq 0 ] || echo "FAILED: ${failed[*]}"
# The ctest stage counts by its tests; when it failed without a count (no summary), as one.
failures=0
for name in "${failed[@]}"; do
    [ "$name" = ctest ] && [ "${ctest_failed:-0}" -gt 0 ] && continue
    failures=$((failures + 1))
done
failures=$((failures + ${ctest_failed:-0}))
echo "tests: $((ctest_total - ${ctest_failed:-0} - ctest_skipped)) passed, $failures failed"
[ "$failures" -eq 0 ]
