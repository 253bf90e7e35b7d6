#!/usr/bin/env bash
# Installs what building and showing the demo need (scripts/packages/build.txt and demo.txt, not
# the test suite's lists), builds the program alone, and shows the panel once with the example
# store list. Without a graphical session it uses a private virtual screen and saves a screenshot
# instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" build demo
bash "$root/scripts/build.sh" -DBRIVATAG_TESTS=OFF -DBRIVATAG_BENCH=OFF

# A copy of the example data, so the cache the program writes never lands in the repository.
data="$root/out/demo-data"
rm -rf "$data" && mkdir -p "$data" && cp -r "$root/examples/." "$data/"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    BA_HOME="$data" "$root/build/app/brivatag" --demo
    exit 0
fi

exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 20 num <&3
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY=":$num"
BA_HOME="$data" "$root/build/app/brivatag" --demo &
app=$!
sleep 3
import -window root "$root/out/demo.png" 2>/dev/null || xwd -root -silent > "$root/out/demo.xwd"
wait $app
echo "No graphical session here: the demo ran on a virtual screen; see out/demo.png"
