#!/usr/bin/env bash
# scripts/web as a teacher starts it: the build says nothing when it goes
# well, the server's own options reach the server, and a refusal is the
# server's one line.
# Usage: web_script.sh SOURCE_DIR (WEB_BUILD_DIR names the browser build)
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
server=
cleanup() {
    [[ -z $server ]] || kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

LANGUAGE=en "$source_dir/scripts/web" --listen 127.0.0.1 --port 0 --pin 4321 --data "$work/data" --log-requests \
    >"$work/out" 2>"$work/err" &
server=$!
for _ in $(seq 3000); do grep -q '^Ctrl+C' "$work/out" && break; kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
grep -q '^Ctrl+C' "$work/out" || fail "the server did not start: $(cat "$work/out" "$work/err")"
[[ $(head -1 "$work/out") == "One file to copy (USB stick, shared drive, e-mail): "*/web/souradnice.html ]] ||
    fail "scripts/web printed more than its own lines: $(head -3 "$work/out")"
grep -qx 'On another device: /ucitel and the PIN you gave.' "$work/out" || fail "--pin did not reach the server: $(cat "$work/out")"
address=$(grep -o -m1 'http://127.0.0.1:[0-9]*/' "$work/out")
python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=10).read()' "$address" ||
    fail "nothing served at $address"
[[ -f $work/data/vysledky.sqlite ]] || fail "--data did not reach the server: $(ls "$work")"
for _ in $(seq 50); do grep -q ' GET / ' "$work/err" && break; sleep 0.1; done
grep -q ' GET / ' "$work/err" || fail "--log-requests did not reach the server: $(cat "$work/err")"
kill "$server"
wait "$server" || true
server=

# A bad option: the server's one line, after scripts/web's own line only.
LANGUAGE=en "$source_dir/scripts/web" --listen 999.1.1.1 >"$work/out" 2>"$work/err" &&
    fail "a bad --listen was served"
[[ $(wc -l <"$work/err") == 1 && $(cat "$work/err") == "souradnice-server: --listen 999.1.1.1: "* ]] ||
    fail "a bad --listen: $(cat "$work/err")"
[[ $(wc -l <"$work/out") == 1 ]] || fail "a bad --listen printed: $(cat "$work/out")"
