#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite: the unit, widget, network and
# end-to-end tests (CTest), the fuzz run, the ThreadSanitizer run and the Windows tests under wine.
# Exits non-zero when anything fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" || exit 1
bash "$root/scripts/build.sh" -DBRIVATAG_TESTS=ON || exit 1

failed=()
for extra in run-fuzz.sh run-tsan.sh run-windows-tests.sh; do
    if [ -f "$root/scripts/$extra" ]; then
        echo "=== $extra"
        bash "$root/scripts/$extra" || failed+=("$extra")
    fi
done

echo "=== ctest"
(cd "$root/build" && ctest --output-on-failure -j2 --timeout 600) || failed+=("ctest")

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
