#!/usr/bin/env bash
# check-layers must fail on an include planted where it points up or sideways,
# and pass on the same tree without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/src" "$work/src"
"$root/scripts/check-layers" "$work/src" >/dev/null
for plant in 'core/screen.h:services/text.h' 'hosts/script_host.h:services/context.h' \
             'services/keys.h:drill/drill.h' 'platform/keymap.h:hosts/web_host.h'; do
    file=${plant%%:*}
    cp "$root/src/$file" "$work/src/$file"
    sed -i "s|^#pragma once$|&\n#include \"${plant#*:}\"|" "$work/src/$file"
    if "$root/scripts/check-layers" "$work/src" 2>"$work/out"; then
        echo "FAIL: an include of ${plant#*:} in $file passed the check"
        exit 1
    fi
    grep -q "$file" "$work/out" || { echo "FAIL: the report does not name $file"; cat "$work/out"; exit 1; }
    cp "$root/src/$file" "$work/src/$file"
done
echo "planted includes: each one refused"
