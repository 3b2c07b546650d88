#!/usr/bin/env bash
# Times the two slow fuzz targets on fixed inputs, so that builds of
# different commits are measured on the same work: every input of
# benchmarks/fuzz_inputs/<target>.tar.gz run once (no fuzzing), the whole set
# RUNS times (default 7), and the median time reported with the inputs per
# second it makes. The inputs are what ten minutes of fuzzing each target from
# its seeds gathered (1,332 drill inputs, 812 line editor inputs, up to 1.6 KB).
# The fastest run is reported beside the median: on a shared virtual machine
# other work only ever adds time, and runs here come out either near the
# fastest or about 40 % slower.
#
# Usage: benchmarks/fuzz_rate.sh [FUZZ_BUILD_DIR]
#   without a directory the targets are built first (scripts/fuzz --build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs="${RUNS:-7}"
if [[ $# -gt 0 ]]; then
    build=$(cd "$1" && pwd)
else
    "$root/scripts/fuzz" --build
    build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
fi
# The fuzz targets of this tree set this themselves (fuzz/asan_options.cpp);
# set here, builds of older commits are timed under the same option.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}clear_shadow_mmap_threshold=4194304"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-18s %7s %12s %12s %12s %12s\n' target inputs "median (s)" "inputs/s" "fastest (s)" "inputs/s"
for target in drill_fuzz line_editor_fuzz; do
    program="$build/fuzz/$target"
    [[ -x $program ]] || { echo "missing $program" >&2; exit 1; }
    mkdir "$work/$target"
    tar -xzf "$root/benchmarks/fuzz_inputs/$target.tar.gz" -C "$work/$target"
    inputs=("$work/$target"/*)
    times=()
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s.%N)
        "$program" -runs=1 "${inputs[@]}" >/dev/null 2>"$work/log" ||
            { echo "$target failed on an input:" >&2; tail -20 "$work/log" >&2; exit 1; }
        times+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')")
    done
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
    fastest=$(head -1 <<<"$sorted")
    n=${#inputs[@]}
    awk -v t="$target" -v n="$n" -v m="$median" -v f="$fastest" \
        'BEGIN { printf "%-18s %7d %12.3f %12.0f %12.3f %12.0f\n", t, n, m, n / m, f, n / f }'
done
