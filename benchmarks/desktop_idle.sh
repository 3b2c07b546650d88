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
xvfb_pid=
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

# Nanoseconds on a CPU, all threads of the process together.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.0f", ns}'; }

# Starts $1 under /usr/bin/time; sets run_pid (the program) and time_pid.
start() {
    started=$(date +%s.%N)
    SOURADNICE_REPORT_FIRST_FRAME=1 /usr/bin/time -v -o "$work/time" "$1" 2>"$work/err" >/dev/null &
    time_pid=$!
    run_pid=
    for _ in $(seq 200); do
        run_pid=$(pgrep -P "$time_pid" || true)
        [[ -n $run_pid ]] && grep -q '^first frame at' "$work/err" && break
        sleep 0.01
    done
    grep -q '^first frame at' "$work/err" || { echo "no first frame from $1: $(cat "$work/err")" >&2; exit 1; }
    first=$(sed -n 's/^first frame at //p' "$work/err" | head -1)
}

stop() {
    kill -TERM "$run_pid"  # SDL turns SIGTERM into a quit event: a clean end
    wait "$time_pid" || true
}

printf '%-12s %14s %18s %16s\n' program "idle CPU (%)" "first frame (ms)" "peak RSS (MiB)"
for p in "${programs[@]}"; do
    times=()
    for _ in $(seq "$start_runs"); do
        start "$p"
        times+=("$(awk -v a="$started" -v b="$first" 'BEGIN {print (b - a) * 1000}')")
        stop
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((start_runs + 1) / 2))p")

    start "$p"
    sleep 1  # let the start-up settle before measuring the wait
    before=$(cpu_ns "$run_pid")
    sleep "$idle_seconds"
    after=$(cpu_ns "$run_pid")
    stop
    cpu=$(awk -v ns=$((after - before)) -v s="$idle_seconds" 'BEGIN {print ns / 1e9 * 100 / s}')
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2 / 1024}' "$work/time")
    printf '%-12s %14.3f %18.1f %16.1f\n' "$(basename "$p")" "$cpu" "$median" "$rss"
done
echo "(idle: CPU time over ${idle_seconds} s at the first screen, all threads; first frame: median of ${start_runs} starts)"
