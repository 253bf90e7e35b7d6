#!/usr/bin/env bash
# Signs Windows executables in place (Authenticode, SHA-256) with osslsigncode:
#   sign-windows.sh FILE...
#   BRIVATAG_SIGN_PKCS12         the code-signing certificate and its key, a PKCS#12 file
#   BRIVATAG_SIGN_PASSWORD_FILE  a file whose first line is that file's password
#   BRIVATAG_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping service; a signature with a
#                                time stamp stays valid after the certificate expires
# scripts/build-windows.sh calls it for brivatag.exe, and makensis for the uninstaller and the
# installer. Exits non-zero, leaving the file unsigned, when signing fails.
set -euo pipefail
fail() {
    echo "sign-windows: FAILED ($*)" >&2
    exit 1
}
[ -f "${BRIVATAG_SIGN_PKCS12:-}" ] || fail "BRIVATAG_SIGN_PKCS12 names no file"
[ -f "${BRIVATAG_SIGN_PASSWORD_FILE:-}" ] || fail "BRIVATAG_SIGN_PASSWORD_FILE names no file"
command -v osslsigncode >/dev/null || fail "osslsigncode is missing"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for file in "$@"; do
    args=(sign -pkcs12 "$BRIVATAG_SIGN_PKCS12" -readpass "$BRIVATAG_SIGN_PASSWORD_FILE"
        -h sha256 -n Brivatag -in "$file" -out "$tmp/signed")
    if [ -n "${BRIVATAG_SIGN_TIMESTAMP_URL:-}" ]; then
        args+=(-ts "$BRIVATAG_SIGN_TIMESTAMP_URL")
    fi
    osslsigncode "${args[@]}" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "$file"; }
    # Copied over, not moved: the file keeps its own permissions and place.
    cat "$tmp/signed" >"$file"
    rm -f "$tmp/signed"
    echo "sign-windows: signed $(basename "$file")"
done
