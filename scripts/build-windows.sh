#!/usr/bin/env bash
# Builds Brivatag for 64-bit Windows on Debian: installs what it needs from Debian packages, builds
# the Qt kit once (scripts/build-qt-windows.sh: about 40 minutes; later runs reuse it from
# ~/.cache/brivatag), cross-builds the program in Release (build-windows/) and lays out
#   dist/windows/brivatag/            the program folder, Qt as DLLs beside the program
#   dist/windows/brivatag-setup.exe   the per-user installer (packaging/windows/installer.nsi)
#   dist/windows/brivatag.msi         the per-machine package (packaging/windows/brivatag.wxs),
#                                     with the logon starter brivatag-logon.exe
# Every DLL that the folder's executables import is either in the folder or part of Windows; the
# script fails when one is neither.
# Extra arguments go to CMake's configure step (CMakePresets.json's "windows" preset).
#   BRIVATAG_QT_KIT   use this Qt kit folder instead of building or reusing the cached one
#   BRIVATAG_JOBS     parallel compile jobs (default: the number of cores)
# With a code-signing certificate, brivatag.exe, the logon starter, the uninstaller, the installer
# and the MSI are signed
# (scripts/sign-windows.sh, docs/windows.md); without one the build is unsigned and says so:
#   BRIVATAG_SIGN_PKCS12         the certificate and its key, a PKCS#12 file
#   BRIVATAG_SIGN_PASSWORD_FILE  a file holding its password
#   BRIVATAG_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping service
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows  # the preset's binaryDir
dist=$root/dist/windows
app=$dist/brivatag
jobs=${BRIVATAG_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
fail() {
    echo "build-windows: FAILED ($*)" >&2
    exit 1
}

bash "$root/scripts/install-deps.sh" build windows

sign=()
if [ -n "${BRIVATAG_SIGN_PKCS12:-}${BRIVATAG_SIGN_PASSWORD_FILE:-}" ]; then
    [ -f "${BRIVATAG_SIGN_PKCS12:-}" ] || fail "BRIVATAG_SIGN_PKCS12 names no file"
    [ -f "${BRIVATAG_SIGN_PASSWORD_FILE:-}" ] || fail "BRIVATAG_SIGN_PASSWORD_FILE names no file"
    command -v osslsigncode >/dev/null || fail "osslsigncode is missing"
    sign=(bash "$root/scripts/sign-windows.sh")
    echo "build-windows: signing with $BRIVATAG_SIGN_PKCS12"
else
    echo "build-windows: UNSIGNED build (BRIVATAG_SIGN_PKCS12 and BRIVATAG_SIGN_PASSWORD_FILE are not set)"
fi

kit=${BRIVATAG_QT_KIT:-}
if [ -z "$kit" ]; then
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    bash "$root/scripts/build-qt-windows.sh" | tee "$log" || fail "Qt kit"
    kit=$(tail -n1 "$log")
fi
[ -f "$kit/lib/cmake/Qt6/Qt6Config.cmake" ] || fail "no Qt kit in '$kit'"
echo "build-windows: Qt kit $kit"

# CMakePresets.json's "windows" preset: Release at -O2 as the Linux build (GCC 12 at -O3 warns
# falsely, -Wrestrict, inside std::string), the host's moc, rcc and uic of the same Qt version.
cd "$root"
cmake --preset windows -DCMAKE_PREFIX_PATH="$kit" "$@" >/dev/null || fail "configure"
nice cmake --build --preset windows -j"$jobs" || fail "build"

echo "build-windows: laying out $app"
rm -rf "$app"
mkdir -p "$app"/{platforms,tls,imageformats,styles,fonts,licenses}
cp "$build/app/brivatag.exe" "$app/"
cp "$root"/fonts/*.ttf "$app/fonts/"
for lib in Core Gui Widgets Network; do cp "$kit/bin/Qt6$lib.dll" "$app/"; done
# The plugins Qt loads from the program's folder: the window system, TLS through Windows' own
# Schannel, the photo formats beyond PNG and PPM (which QtGui reads itself), the native style.
cp "$kit/plugins/platforms/qwindows.dll" "$app/platforms/"
cp "$kit/plugins/tls/qschannelbackend.dll" "$app/tls/"
cp "$kit/plugins/imageformats/"{qgif,qjpeg}.dll "$app/imageformats/"
cp "$kit/plugins/styles/qwindowsvistastyle.dll" "$app/styles/"

# The compiler's runtime DLLs that anything in the folder imports, found where Debian's mingw
# keeps them; whatever else is imported must be part of Windows itself.
windows_dlls=$(echo " advapi32 authz bcrypt comctl32 comdlg32 crypt32 d3d11 d3d12 d3d9 dnsapi
    dwmapi dwrite dxgi gdi32 imm32 iphlpapi kernel32 mpr msvcrt ncrypt netapi32 ntdll ole32
    oleaut32 rpcrt4 secur32 setupapi shcore shell32 shlwapi user32 userenv uxtheme version winhttp
    wininet winmm winspool.drv ws2_32 wtsapi32 " | tr -s ' \n' '  ')
runtime_dll() {
    local f
    f=$("$triplet-g++-posix" -print-file-name="$1")
    [ "$f" != "$1" ] && [ -f "$f" ] && echo "$f"
}
changed=1
while [ $changed -eq 1 ]; do
    changed=0
    while read -r dll; do
        lower=${dll,,}
        [ -e "$app/$dll" ] && continue
        case "$lower" in api-ms-win-* | ext-ms-win-*) continue ;; esac
        [[ "$windows_dlls" == *" ${lower%.dll} "* || "$windows_dlls" == *" $lower "* ]] && continue
        src=$(runtime_dll "$dll") || fail "$dll is imported but is neither shipped nor part of Windows"
        cp "$src" "$app/"
        changed=1
    done < <(find "$app" -iname '*.dll' -o -iname '*.exe' | while read -r pe; do
        "$triplet-objdump" -p "$pe" | sed -n 's/^[[:space:]]*DLL Name: //p'
    done | sort -u)
done
find "$app" \( -iname '*.dll' -o -iname '*.exe' \) -exec "$triplet-strip" --strip-unneeded {} +
# Signed after stripping, which would drop the signature.
if [ ${#sign[@]} -gt 0 ]; then "${sign[@]}" "$app/brivatag.exe" || fail "signing brivatag.exe"; fi

# Licences: Qt's (the LGPL and the notices of the code inside Qt), the runtime's, the fonts'.
qt_source=$(sed -n 's/^qt6-base \([^,]*\),.*/\1/p' "$kit/BUILD-INFO.txt" 2>/dev/null || true)
mkdir -p "$app/licenses/qt" "$app/licenses/compiler-runtime" "$app/licenses/fonts"
cp -r "$kit/licenses/." "$app/licenses/qt/"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$app/licenses/compiler-runtime/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$app/licenses/compiler-runtime/mingw-w64.txt"
cp "$root"/fonts/LICENSE-*.txt "$root/fonts/README.md" "$app/licenses/fonts/"
cat >"$app/licenses/README.txt" <<EOF
Brivatag uses the following software, each under its own licence:

qt/                Qt 6 (Core, Gui, Widgets, Network and the plugins in platforms\\, tls\\,
                   imageformats\\ and styles\\), used under the GNU Lesser General Public
                   License v3 (LGPL-3.0-only.txt, with the GNU GPL v3 it builds on). The Qt
                   DLLs are built from Debian's source package qt6-base, version
                   ${qt_source:-6.4.2}, changed in one place only: two uses of the DirectWrite
                   font database in the Windows platform plugin are guarded by the direct2d
                   feature, which this build leaves out. That source is available from Debian
                   ("apt-get source qt6-base") and,
                   on request, from the supplier of this program. The Qt DLLs can be replaced
                   with other builds of the same Qt version. The other files in qt\\ are the
                   notices of the third-party code inside Qt.
compiler-runtime/  libstdc++-6.dll and libgcc_s_seh-1.dll (GCC, GPL v3 with the GCC Runtime
                   Library Exception) and libwinpthread-1.dll (mingw-w64, MIT licence), as
                   described by Debian's copyright files.
fonts/             The brand fonts in fonts\\ are renamed copies of freely licensed fonts
                   (README.md says which); their licences.
EOF

# The build's three numbers (cmake/version.cmake), as the program's own version resource has them.
version_numbers=$(sed -n 2p "$build/version.txt")
[ -n "$version_numbers" ] || fail "no version in $build/version.txt"
nsis_signing=()
[ ${#sign[@]} -gt 0 ] && nsis_signing=(-DSIGN="$root/scripts/sign-windows.sh")
makensis -V2 -DVERSION="$version_numbers" -DSOURCE="$app" -DOUTFILE="$dist/brivatag-setup.exe" \
    -DICON="$build/app/windows/brivatag.ico" "${nsis_signing[@]}" \
    "$root/packaging/windows/installer.nsi" || fail "installer"

# The per-machine package: the program folder as it is, plus the logon starter, which only that
# install uses (a per-user install's folder is the user's to write and is its data folder).
echo "build-windows: the MSI"
msi_work=$build/msi
rm -rf "$msi_work"
mkdir -p "$msi_work"
cp "$build/app/brivatag-logon.exe" "$msi_work/"
"$triplet-strip" --strip-unneeded "$msi_work/brivatag-logon.exe"
if [ ${#sign[@]} -gt 0 ]; then
    "${sign[@]}" "$msi_work/brivatag-logon.exe" || fail "signing brivatag-logon.exe"
fi
bash "$root/scripts/build-msi.sh" "$version_numbers" "$app" "$msi_work/brivatag-logon.exe" \
    "$dist/brivatag.msi" || fail "MSI"
if [ ${#sign[@]} -gt 0 ]; then "${sign[@]}" "$dist/brivatag.msi" || fail "signing the MSI"; fi

echo "build-windows: program folder $app ($(du -sh "$app" | cut -f1))"
echo "build-windows: installer $dist/brivatag-setup.exe ($(du -sh "$dist/brivatag-setup.exe" | cut -f1))"
echo "build-windows: MSI $dist/brivatag.msi ($(du -sh "$dist/brivatag.msi" | cut -f1)," \
    "version $version_numbers, $(msiinfo export "$dist/brivatag.msi" Property |
        sed -n 's/^\(ProductCode\)\t\(.*\)/\1 \2/p'))"
