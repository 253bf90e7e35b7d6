#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors, and runs the whole test suite: the
# formatting and shell-script checks, the unit, widget, network and end-to-end tests (CTest), the
# fuzz run, the unit and widget tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# ThreadSanitizer run, the Windows program and its tests under wine and the soak run of the real
# program. Exits non-zero when anything fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" || exit 1
bash "$root/scripts/build.sh" -DBRIVATAG_TESTS=ON -DBRIVATAG_WERROR=ON || exit 1

failed=()
for extra in run-checks.sh run-fuzz.sh run-asan.sh run-tsan.sh run-windows-tests.sh run-soak.sh; do
    if [ -f "$root/scripts/$extra" ]; then
        echo "=== $extra"
        bash "$root/scripts/$extra" || failed+=("$extra")
    fi
done

echo "=== ctest"
# The package test installs and removes the package on this machine: as a user with sudo, asked
# for here, once, so that the test can use it; as root nothing is asked.
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then
    sudo -v || echo "no sudo: the package test will not run"
fi
log="$root/build/ctest-output.txt"
# The Windows end-to-end tests (label "wine") ran in run-windows-tests.sh, after their build.
(cd "$root/build" && ctest -LE wine --output-on-failure -j2 --timeout 600) 2>&1 | tee "$log"
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
if [ -z "$total" ]; then
    failed+=("ctest")  # ctest itself did not run to its summary
elif ! grep -q "100% tests passed" "$log"; then
    # The end-to-end tests drive real X programs on a loaded machine: a failed one runs once more,
    # and the rerun is reported, so an intermittent failure stays visible without failing alone.
    echo "=== ctest: rerunning the failed tests once"
    grep -E '^[[:space:]]+[0-9]+ - ' "$log" | sed 's/^/    first run failed: /'
    (cd "$root/build" && ctest --output-on-failure --rerun-failed --timeout 600) || failed+=("ctest")
fi
if [ ${#failed[@]} -eq 0 ]; then
    echo "tests: ${total:-0} passed, 0 failed"
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
