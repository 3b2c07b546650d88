#!/usr/bin/env bash
# Faults planted on purpose in a scratch copy of the tree, one at a time:
# souradnice-storm must fail on each within KEYS keys (default 1000000) on
# seeds 1, 2 and 3, and pass on the copy without them. Prints after how many
# keys each failed and why. ctest runs it as storm_planted_faults; by hand:
#
#     tests/storm/planted_faults.sh [KEYS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
keys=${1:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
mkdir "$tree"
(cd "$root" && tar cf - --exclude='./build*' --exclude=./.git --exclude=node_modules .) | (cd "$tree" && tar xf -)
cmake -S "$tree" -B "$tree/build" -DSOURADNICE_DESKTOP=OFF -DSOURADNICE_TESTS=OFF \
    -DSOURADNICE_BENCHMARKS=OFF >/dev/null
storm() { cmake --build "$tree/build" -j8 --target souradnice-storm >/dev/null && "$tree/build/souradnice-storm" "$@"; }

# The exact text of FILE (under src/) replaced once; the plant must take.
replace() {
    python3 - "$tree/src/$1" "$2" "$3" <<'PY'
import sys
path, old, new = sys.argv[1:]
text = open(path, encoding="utf-8").read()
if text.count(old) != 1:
    sys.exit(f"{path}: the text to replace is not there exactly once: {old!r}")
open(path, "w", encoding="utf-8").write(text.replace(old, new))
PY
}

for seed in 1 2 3; do
    storm --keys "$keys" --seed "$seed" >/dev/null || { echo "FAIL: the storm fails without a planted fault (seed $seed)"; exit 1; }
done
echo "no fault planted: seeds 1, 2, 3 pass $keys keys"

status=0
plant() {
    local what=$1 file=$2 old=$3 new=$4
    cp "$tree/src/$file" "$work/saved"
    replace "$file" "$old" "$new"
    for seed in 1 2 3; do
        if out=$(storm --keys "$keys" --seed "$seed"); then
            echo "FAIL: $what: seed $seed passes $keys keys"
            status=1
        else
            echo "$what, seed $seed: ${out#FAILED }"
        fi
    done
    cp "$work/saved" "$tree/src/$file"
}

plant "the editor drops every typed 7" services/line_editor.cpp \
    $'    bool type(char c) {\n' $'    bool type(char c) {\n        if (c == \'7\') return true;\n'
plant "x accepted up to 12 either way" drill/plotting.cpp \
    'state.point_x < pass_shape::x_min || state.point_x > pass_shape::x_max' \
    'state.point_x < pass_shape::x_min - 1 || state.point_x > pass_shape::x_max + 1'
plant "the marker 3 px to the right" drill/marker.cpp \
    'const float px = state.pixel_x;' 'const float px = state.pixel_x + 3;'
plant "y mirrored" drill/plane.cpp \
    '-unit_y * point.y + layout.origin_y' 'unit_y * point.y + layout.origin_y'
plant "Ctrl+G, Ctrl+L, Ctrl+6 and Ctrl+- silent" services/line_editor.cpp \
    'case control::ctrl_minus: s_.platform.beep(); break;' 'case control::ctrl_minus: break;'
plant "a full entry refuses a character silently" services/line_editor.cpp \
    $'            s_.platform.beep();\n            return false;' $'            return false;'
plant "unknown extended keys silent" services/line_editor.cpp \
    $'                    break;\n                s_.platform.beep();' $'                    break;'
plant "the label a column to the right" drill/plane.cpp \
    'round_int(3.0 * point.x + 40)' 'round_int(3.0 * point.x + 41)'
plant "a 0 before the point of a label's number" services/numbers.cpp \
    'std::string text = ".";' 'std::string text = "0.";'
exit $status
