#!/usr/bin/env bash
# The Windows tests, under wine on private X servers:
# 1. the platform layer and the portable core, cross-built with mingw-w64 without Qt
#    (build-mingw/), every test executable of tests/win32/ in a fresh wine prefix;
# 2. the real program: scripts/build-windows.sh builds it with its Qt kit (the first run builds
#    the kit, about 40 minutes; later runs reuse it) and its installer into dist/windows/, and
#    the end-to-end tests of tests/e2e_win/ (CTest label "wine", in build/) run them under wine
#    with openbox, with the tests' own Windows POS; the program, its uninstaller and installer
#    are signed with a throwaway certificate, and the tests check each signature.
# Installs nothing but what build-windows.sh installs (scripts/packages/windows.txt lists what is
# needed). Exits non-zero when anything fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-mingw  # the "mingw" preset's binaryDir
jobs=${BRIVATAG_JOBS:-$(nproc)}
per_test=${BRIVATAG_WINE_TIMEOUT:-120}

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver Xvfb; do
    command -v "$tool" >/dev/null || { echo "run-windows-tests: $tool is missing"; exit 1; }
done

echo "--- cross build in $build"
cd "$root" || exit 1
cmake --preset mingw >/dev/null || { echo "run-windows-tests: FAILED (configure)"; exit 1; }
nice cmake --build --preset mingw -j"$jobs" || { echo "run-windows-tests: FAILED (build)"; exit 1; }

tmp=$(mktemp -d /tmp/brivatag-wine.XXXXXX)
xvfb_pid=""
export WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    timeout 30 wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "run-windows-tests: FAILED (Xvfb did not start)"; exit 1; }
DISPLAY=:$(head -n1 "$tmp/display")
export DISPLAY

echo "--- wine prefix in $WINEPREFIX on $DISPLAY"
timeout 300 wineboot -i >"$tmp/wineboot.log" 2>&1 ||
    { cat "$tmp/wineboot.log"; echo "run-windows-tests: FAILED (wineboot)"; exit 1; }

tests=("$build"/tests/win32/*_test.exe)
[ -e "${tests[0]}" ] || { echo "run-windows-tests: FAILED (no test executables)"; exit 1; }
passed=0
failed=()
for exe in "${tests[@]}"; do
    name=$(basename "$exe" .exe)
    echo "=== $name"
    # From the executable's own folder, where the fonts it needs were copied.
    if (cd "$(dirname "$exe")" && timeout "$per_test" wine "$exe"); then
        passed=$((passed + 1))
    else
        failed+=("$name")
    fi
done
cleanup
trap - EXIT
unset WINEPREFIX DISPLAY

echo "--- the Windows program and its installer, signed with a throwaway certificate"
sign_dir=$(mktemp -d /tmp/brivatag-sign.XXXXXX)
trap 'rm -rf "$sign_dir"' EXIT
head -c 24 /dev/urandom | base64 >"$sign_dir/password"
if ! openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Brivatag test signing" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$sign_dir/key.pem" \
    -out "$sign_dir/cert.pem" 2>/dev/null ||
    ! openssl pkcs12 -export -inkey "$sign_dir/key.pem" -in "$sign_dir/cert.pem" \
        -passout "file:$sign_dir/password" -out "$sign_dir/cert.p12"; then
    echo "run-windows-tests: FAILED (throwaway certificate)"
    exit 1
fi
export BRIVATAG_SIGN_CERT=$sign_dir/cert.pem
if BRIVATAG_SIGN_PKCS12=$sign_dir/cert.p12 BRIVATAG_SIGN_PASSWORD_FILE=$sign_dir/password \
    bash "$root/scripts/build-windows.sh"; then
    echo "--- end to end under wine"
    native=$root/build
    if ! cmake --preset default >/dev/null ||
        ! nice cmake --build --preset default -j"$jobs" --target wine_e2e_test wine_installer_test \
            wine_msi_test wine_windows_test wine_check_test wine_neighbours_test wine_pos_kinds_test; then
        echo "run-windows-tests: FAILED (build of the end-to-end driver)"
        exit 1
    fi
    export BRIVATAG_WINDOWS_DIST=$root/dist/windows
    export BRIVATAG_TEST_POS=$build/tests/e2e_win/brivatag_test_pos.exe
    # Both were just built: here a missing one fails the tests instead of skipping them.
    export BRIVATAG_WINE_REQUIRED=1
    # Like the other end-to-end tests, a failed one runs once more, and the rerun is reported.
    if (cd "$native" && ctest -L wine --output-on-failure --timeout 1800); then
        passed=$((passed + 1))
    elif (cd "$native" && echo "=== rerunning the failed end-to-end tests once" &&
        ctest --rerun-failed --output-on-failure --timeout 1800); then
        passed=$((passed + 1))
    else
        failed+=("the wine end-to-end tests")
    fi
else
    failed+=("build-windows")
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "run-windows-tests: FAILED ${#failed[@]}: ${failed[*]}"
    exit 1
fi
echo "run-windows-tests: all ${passed} Windows test programs passed under wine"
