#!/usr/bin/env bash
# Runs the desktop program under Xvfb beside a bare SDL2 window and reports,
# for each: CPU used while waiting (at the menu) for 10 s, the time from
# start to the first frame presented, and the peak memory.
# Usage: benchmarks/desktop_idle.sh [BUILD_DIR]   (needs souradnice and minimal_sdl built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
programs=("$build/app/souradnice" "$build/benchmarks/minimal_sdl")
idle_seconds=10
start_runs=5
for p in "${programs[@]}"; do [[ -x $p ]] || { echo "missing $p (build it first)" >&2; exit 1; }; done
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

printf '%-12s %14s %18s %16s\n' program "idle CPU (%)" "first frame (ms)" "peak RSS (MiB)"
for p in "${programs[@]}"; do
    measure "$p"
    printf '%-12s %14.3f %18.1f %16.1f\n' "$(basename "$p")" "$cpu" "$median" "$rss"
done
echo "(idle: CPU time over ${idle_seconds} s at the first screen, all threads; first frame: median of ${start_runs} starts)"
