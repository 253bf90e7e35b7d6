#!/bin/sh
# Writes the install record of a program folder: every file the installer puts in place, one
# relative Windows path a line, then its folders, deepest first, each ending in a backslash. The
# installer ships it, replaces and removes exactly what it names, and the uninstaller too.
#   record.sh <program folder> <record file>
set -eu
src=$1
out=$2
cd "$src"
if find . | LC_ALL=C grep -q '[^ -~]'; then
    echo "record.sh: only ASCII names can be recorded" >&2
    exit 1
fi
{
    find . -type f | sed 's|^\./||' | LC_ALL=C sort
    echo "uninstall.exe"
    find . -mindepth 1 -type d | sed 's|^\./||; s|$|/|' | LC_ALL=C sort -r
} | sed 's|/|\\|g; s/$/\r/' >"$out"
