#!/usr/bin/env bash
# Builds the Qt kit for the Windows program (Core, Gui, Widgets, Network as DLLs, for
# x86_64-w64-mingw32) from Debian's own source of the installed qt6-base, once, into a cache folder
# outside the checkout. The folder's name carries the source version and a hash of everything that
# shapes the build (configure flags, toolchain, patch): a changed recipe builds a new kit, and an
# unchanged one is reused.
# Prints the kit's folder on the last line of its output. Takes about 40 minutes on two cores.
#   BRIVATAG_CACHE  where kits are kept (default ~/.cache/brivatag)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${BRIVATAG_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brivatag}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The host tools (moc, rcc, uic) come from Debian's qt6-base-dev and must be the same version.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [ -z "$version" ]; then
    echo "build-qt-windows: qt6-base-dev is not installed" >&2
    exit 1
fi
# The recipe: everything that shapes the kit. Its hash names the kit's folder.
# The toolchain is cmake/mingw-w64.cmake's, without its comments and without the line that lets
# the program's build search the kit (no kit exists yet while the kit is built); the text hashed
# is the same as when it was typed out here, so existing kits keep their folder.
triplet=$(sed -n 's/^set(_triplet \(.*\))$/\1/p' "$root/cmake/mingw-w64.cmake")
toolchain=$(sed -e 's/[[:space:]]*#.*$//' -e '/^$/d' -e '/^set(_triplet /d' \
    -e '/^list(APPEND CMAKE_FIND_ROOT_PATH /d' -e "s/\${_triplet}/$triplet/g" \
    "$root/cmake/mingw-w64.cmake")
no_features=(sql xml concurrent testlib printsupport tabletevent direct2d tuiotouch sessionmanager
    networklistmanager androiddeployqt)
flags=(-xplatform win32-g++ -release -nomake examples -nomake tests
    -no-opengl -no-vulkan -no-dbus -no-openssl -schannel -no-icu -no-zstd -qt-zlib -qt-pcre
    -qt-libpng -qt-libjpeg -qt-harfbuzz -no-freetype -no-fontconfig -qt-host-path /usr)
for f in "${no_features[@]}"; do flags+=("-no-feature-$f"); done
# Qt 6.4 links the DirectWrite font database into the platform plugin whenever directwrite3 is on,
# but QtGui only builds it together with direct2d, which this kit leaves out.
patch='s/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/'
recipe=$(printf '%s\n' "$toolchain" "${flags[@]}" "$patch" | sha256sum | cut -c1-12)
kit=$cache/qt6-mingw64-${version//[^A-Za-z0-9.+-]/_}-$recipe
if [ -f "$kit/.complete" ]; then
    echo "build-qt-windows: reusing $kit"
    echo "$kit"
    exit 0
fi

# apt-get source needs a deb-src entry: one beside each of the machine's own Debian entries.
if ! apt-get source --print-uris "qt6-base=$version" >/dev/null 2>&1; then
    echo "build-qt-windows: adding deb-src entries beside the machine's Debian entries"
    src_list=/etc/apt/sources.list.d/brivatag-src.sources
    entries=$(
        for f in /etc/apt/sources.list.d/*.sources; do
            if [ ! -f "$f" ] || [ "$f" = "$src_list" ]; then continue; fi
            # deb822 paragraphs of type deb signed by Debian's archive key, as deb-src.
            awk -v RS= -v ORS='\n\n' \
                '/(^|\n)Types:[^\n]*deb/ && /debian-archive-keyring/ {
                     sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
        done
    )
    if [ -z "$entries" ] && [ -f /etc/apt/sources.list ]; then
        # The one-line format: each "deb" line again as "deb-src".
        entries=$(sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list)
        src_list=/etc/apt/sources.list.d/brivatag-src.list
    fi
    if [ -z "$entries" ]; then
        echo "build-qt-windows: no Debian entry in the apt sources to add deb-src beside" >&2
        exit 1
    fi
    printf '%s\n' "$entries" | $sudo tee "$src_list" >/dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
fi

work=$cache/work-$recipe
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
echo "build-qt-windows: fetching the source of qt6-base $version"
(cd "$work" && apt-get source -qq --download-only "qt6-base=$version" >/dev/null 2>&1 &&
    dpkg-source -x --no-check ./*.dsc src >/dev/null)

sed -i "$patch" "$work/src/src/plugins/platforms/windows/qwindowsintegration.cpp"

printf '%s' "$toolchain" >"$work/toolchain.cmake"


echo "build-qt-windows: configuring (log: $work/configure.log)"
mkdir -p "$work/build"
if ! (cd "$work/build" && ../src/configure -prefix "$work/install" "${flags[@]}" -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$work/configure.log" 2>&1; then
    tail -40 "$work/configure.log"
    echo "build-qt-windows: FAILED (configure)" >&2
    exit 1
fi
echo "build-qt-windows: building (about 40 minutes on two cores; log: $work/build.log)"
start=$(date +%s)
if ! nice -n 10 cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1; then
    tail -40 "$work/build.log"
    echo "build-qt-windows: FAILED (build)" >&2
    exit 1
fi
cmake --install "$work/build" >"$work/install.log" 2>&1
# Licence texts shipped with the program: the LGPL and the notices of the code bundled in Qt.
mkdir -p "$work/install/licenses"
cp "$work/src/LICENSES/"* "$work/install/licenses/" 2>/dev/null || true
cp "$work/src/debian/copyright" "$work/install/licenses/debian-copyright.txt"
find "$work/src/src/3rdparty" -maxdepth 2 -iname 'LICENSE*' -o -maxdepth 2 -iname 'COPYING*' |
    while read -r f; do
        rel=${f#"$work/src/src/3rdparty/"}
        cp "$f" "$work/install/licenses/3rdparty-${rel//\//-}.txt"
    done
echo "qt6-base $version, built in $(($(date +%s) - start)) s on $(nproc) cores" \
    >"$work/install/BUILD-INFO.txt"
rm -rf "$kit"
mv "$work/install" "$kit"
touch "$kit/.complete"
echo "build-qt-windows: kit ready in $kit ($(du -sh "$kit" | cut -f1))"
echo "$kit"
