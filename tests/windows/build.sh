#!/usr/bin/env bash
# Builds the Windows program for the tests; skipped (77) without MinGW-w64.
# Usage: build.sh SCRIPTS_WINDOWS
set -euo pipefail
command -v x86_64-w64-mingw32-g++ >/dev/null || { echo "no MinGW-w64 compiler: skipped"; exit 77; }
exec "$1" --no-install
