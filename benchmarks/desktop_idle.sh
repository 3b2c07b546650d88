#!/usr/bin/env bash
# Runs the desktop program under Xvfb beside a bare SDL2 window with a
# renderer and a bare SDL2 window surface (benchmarks/minimal_sdl.cpp), and
# reports, for each: CPU used while waiting (at the menu) for 10 s, the time
# from start to the first frame presented, and the peak memory; the last two
# also as a share of the renderer window's, measured in the same run. With a
# second build folder (e.g. of an older commit) its souradnice joins them.
# Usage: benchmarks/desktop_idle.sh [BUILD_DIR [OTHER_BUILD_DIR]]
#   (needs souradnice and minimal_sdl built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
idle_seconds=10
start_runs=5
labels=(souradnice "bare renderer" "bare surface")
commands=("$build/app/souradnice" "$build/benchmarks/minimal_sdl" "$build/benchmarks/minimal_sdl --surface")
if [[ -n ${2:-} ]]; then
    labels+=("souradnice ($(basename "$2"))")
    commands+=("$(cd "$2" && pwd)/app/souradnice")
fi
for c in "${commands[@]}"; do
    p=${c%% *}
    [[ -x $p ]] || { echo "missing $p (build it first)" >&2; exit 1; }
done
for tool in Xvfb /usr/bin/time; do command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }; done

work=$(mktemp -d)
# shellcheck source=idle_lib.sh
source "$root/benchmarks/idle_lib.sh"
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb

results=()
for i in "${!commands[@]}"; do
    read -ra command <<<"${commands[i]}"
    measure "${command[@]}"
    results+=("$cpu $median $rss")
done
read -r _ renderer_start renderer_rss <<<"${results[1]}"
printf '%-24s %13s %17s %15s %12s %12s\n' program "idle CPU (%)" "first frame (ms)" "peak RSS (MiB)" \
    "start ×rend" "memory ×rend"
for i in "${!commands[@]}"; do
    read -r cpu median rss <<<"${results[i]}"
    printf '%-24s %13.3f %17.1f %15.1f %12.2f %12.2f\n' "${labels[i]}" "$cpu" "$median" "$rss" \
        "$(awk -v a="$median" -v b="$renderer_start" 'BEGIN {print a / b}')" \
        "$(awk -v a="$rss" -v b="$renderer_rss" 'BEGIN {print a / b}')"
done
echo "(idle: CPU time over ${idle_seconds} s at the first screen, all threads; first frame: median of ${start_runs} starts;"
echo " ×rend: against the bare SDL2 window with a renderer in this run)"
