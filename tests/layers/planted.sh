#!/usr/bin/env bash
# check-layers must fail on an include planted where it points up or sideways
# (in src/ and in the programs' folders), on a circle planted in the layer
# table and on a folder the table has no row for, and pass on the same tree
# without them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cmake"
cp -r "$root/src" "$root/app" "$root/tools" "$root/fuzz" "$root/benchmarks" "$work/"
cp "$root/cmake/layers.txt" "$work/cmake/"
"$root/scripts/check-layers" "$work" >/dev/null

refused() {  # refused WHAT NAMED: the check fails and its report names NAMED
    if "$root/scripts/check-layers" "$work" 2>"$work/out"; then
        echo "FAIL: $1 passed the check"
        exit 1
    fi
    grep -qF "$2" "$work/out" || { echo "FAIL: the report on $1 does not name $2"; cat "$work/out"; exit 1; }
}

for plant in 'src/core/screen.h:services/text.h' 'src/hosts/script_host.h:services/context.h' \
             'src/services/keys.h:drill/drill.h' 'src/platform/keymap.h:hosts/web_host.h' \
             'src/headless/key_script.cpp:testing/drill_model.h' 'app/main.cpp:testing/drill_model.h' \
             'tools/worksheet/main.cpp:testing/entry_oracle.h' 'tools/replay/main.cpp:tools/worksheet/pdf.h' \
             'tools/files/output_file.h:core/screen.h' 'benchmarks/session_benchmark.cpp:worksheet/reading_passes.h' \
             'fuzz/drill_fuzz.cpp:hosts/sdl_window.h'; do
    file=${plant%%:*}
    sed -i "1i #include \"${plant#*:}\"" "$work/$file"
    refused "an include of ${plant#*:} in $file" "$file"
    cp "$root/$file" "$work/$file"
done

cp "$work/cmake/layers.txt" "$work/layers.txt"
sed -i 's|^core              src/core$|core              src/core          testing|' "$work/cmake/layers.txt"
grep -q 'src/core *testing' "$work/cmake/layers.txt"
refused "a table where core stands on testing" "circle"
cp "$work/layers.txt" "$work/cmake/layers.txt"

mkdir "$work/src/extra"
echo '#pragma once' >"$work/src/extra/extra.h"
refused "a folder of src/ with no row" "src/extra/extra.h"
rm -r "$work/src/extra"

"$root/scripts/check-layers" "$work" >/dev/null
echo "planted includes, a circle and a folder without a row: each one refused"
