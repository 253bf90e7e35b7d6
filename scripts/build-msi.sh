#!/usr/bin/env bash
# Builds Brivatag's per-machine package (packaging/windows/brivatag.wxs) with wixl (Debian's
# msitools) from a laid-out program folder and the logon starter:
#   build-msi.sh VERSION PROGRAM_FOLDER LOGON_STARTER OUT.msi
# VERSION is three numbers (x.y.z), the build's (cmake/version.cmake). scripts/build-windows.sh
# calls it and signs the result; the wine tests call it for a package of a later version.
set -euo pipefail
[ $# -eq 4 ] || {
    echo "usage: build-msi.sh VERSION PROGRAM_FOLDER LOGON_STARTER OUT.msi" >&2
    exit 2
}
version=$1
program=$(cd "$2" && pwd)
starter=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
out=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
root=$(cd "$(dirname "$0")/.." && pwd)
fail() {
    echo "build-msi: FAILED ($*)" >&2
    exit 1
}

# wixl finds a file only by a path relative to the folder it runs in.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$program" "$work/program"
cp "$starter" "$work/brivatag-logon.exe"
cp "$root/packaging/windows/brivatag.wxs" "$work/"
cd "$work"
find program/ -type f | LC_ALL=C sort |
    wixl-heat --prefix program/ --directory-ref INSTALLDIR --component-group ProgramFiles \
        --var var.SourceDir >files.wxs || fail "the file list"
wixl -a x64 -D Version="$version" -D SourceDir=program -D LogonStarter=brivatag-logon.exe \
    -o "$out" brivatag.wxs files.wxs || fail "wixl"
# Two things wixl cannot say: the older product is removed before this one is installed (not
# after, where a component it does not share could take a file along), and the address
# properties pass from the command line to the elevated part of the install.
msibuild "$out" -q "UPDATE InstallExecuteSequence SET Sequence=1501 WHERE \
Action='RemoveExistingProducts'" || fail "the sequence"
msibuild "$out" -q "UPDATE Property SET Value='CONFIGURL;SAVEDCONFIGURL;\
WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' WHERE Property='SecureCustomProperties'" ||
    fail "the properties"
