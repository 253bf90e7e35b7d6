#!/usr/bin/env bash
# The tree's own gates: every C++ file formatted as .clang-format says, and no shellcheck finding
# in any shell script of the tree (the only shellcheck gate). Exits non-zero on any difference or
# finding. Installs nothing: scripts/install-deps.sh does that.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
failed=0

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "run-checks: formatting differs (fix with: clang-format -i <file>)"
    failed=1
fi

mapfile -t scripts < <(git ls-files --cached --others --exclude-standard '*.sh' '.ci/run')
if ! shellcheck "${scripts[@]}"; then
    echo "run-checks: shellcheck findings"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "run-checks: formatting and shell scripts are clean"
exit "$failed"
