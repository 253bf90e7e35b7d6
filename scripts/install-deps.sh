#!/usr/bin/env bash
# Installs what building, running and testing need, from Debian packages only.
# Each file in scripts/packages/ lists the packages of one part of the project, one per line.
# With arguments, only the named lists (`install-deps.sh build windows`); without, all of them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
lists=("$here"/packages/*.txt)
if [ $# -gt 0 ]; then
    lists=()
    for name in "$@"; do lists+=("$here/packages/$name.txt"); done
fi
mapfile -t pkgs < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}"
fi
