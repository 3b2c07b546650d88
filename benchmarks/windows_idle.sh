#!/usr/bin/env bash
# Runs the Windows program under Wine in Xvfb beside the Linux program and
# reports, for each: the size of the executable, CPU used while waiting at
# the menu for 10 s, the time from start to the first frame presented, and
# the peak memory. Under Wine the CPU of the Wine server is shown on its own:
# it serves the program's messages, so a program that polled would show there.
# Usage: benchmarks/windows_idle.sh [WINDOWS_BUILD_DIR [BUILD_DIR]]
#   (scripts/windows, and the Linux build for app/souradnice)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows_build=$(cd "${1:-$root/build-windows}" && pwd)
build=$(cd "${2:-$root/build}" && pwd)
exe=$windows_build/souradnice.exe
linux=$build/app/souradnice
idle_seconds=10
start_runs=5
for p in "$exe" "$linux"; do [[ -f $p ]] || { echo "missing $p (build it first)" >&2; exit 1; }; done
for tool in Xvfb wine wineboot wineserver /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

# A prepared Wine whose server stays up: the start measured is the program's,
# not Wine's first set-up.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir "$WINEPREFIX"
wineserver -f -p &
server_pid=$!
wineboot -i >/dev/null 2>&1
wine "$exe" --version >/dev/null

# Nanoseconds on a CPU, all threads of the process together.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.0f", ns}'; }

# Starts a program under /usr/bin/time; sets run_pid (the program) and time_pid.
start() {
    started=$(date +%s.%N)
    SOURADNICE_REPORT_FIRST_FRAME=1 /usr/bin/time -v -o "$work/time" "$@" 2>"$work/err" >/dev/null &
    time_pid=$!
    run_pid=
    for _ in $(seq 500); do
        run_pid=$(pgrep -P "$time_pid" || true)
        [[ -n $run_pid ]] && grep -q '^first frame at' "$work/err" && break
        sleep 0.01
    done
    grep -q '^first frame at' "$work/err" || { echo "no first frame from $*: $(cat "$work/err")" >&2; exit 1; }
    first=$(sed -n 's/^first frame at //p' "$work/err" | head -1)
}

stop() {
    kill -TERM "$run_pid"
    wait "$time_pid" || true
}

# What the Wine server spends with no program of ours running, for comparison.
sleep 2
server_before=$(cpu_ns "$server_pid")
sleep "$idle_seconds"
server_alone=$(awk -v ns=$(($(cpu_ns "$server_pid") - server_before)) -v s="$idle_seconds" 'BEGIN {print ns / 1e9 * 100 / s}')

printf '%-22s %10s %14s %18s %16s\n' program "size (KB)" "idle CPU (%)" "first frame (ms)" "peak RSS (MiB)"
for name in windows linux; do
    if [[ $name == windows ]]; then
        command=(wine "$exe")
        file=$exe
    else
        command=("$linux")
        file=$work/souradnice.stripped  # as packaged, without its debug information
        strip -o "$file" "$linux"
    fi
    times=()
    for _ in $(seq "$start_runs"); do
        start "${command[@]}"
        times+=("$(awk -v a="$started" -v b="$first" 'BEGIN {print (b - a) * 1000}')")
        stop
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((start_runs + 1) / 2))p")

    start "${command[@]}"
    sleep 1  # let the start-up settle before measuring the wait
    before=$(cpu_ns "$run_pid")
    server_before=$(cpu_ns "$server_pid")
    sleep "$idle_seconds"
    after=$(cpu_ns "$run_pid")
    server_after=$(cpu_ns "$server_pid")
    stop
    cpu=$(awk -v ns=$((after - before)) -v s="$idle_seconds" 'BEGIN {print ns / 1e9 * 100 / s}')
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2 / 1024}' "$work/time")
    label=$([[ $name == windows ]] && echo "souradnice.exe (Wine)" || echo "souradnice (SDL2)")
    printf '%-22s %10d %14.3f %18.1f %16.1f\n' "$label" $(($(stat -c %s "$file") / 1024)) "$cpu" "$median" "$rss"
    if [[ $name == windows ]]; then
        server_cpu=$(awk -v ns=$((server_after - server_before)) -v s="$idle_seconds" 'BEGIN {print ns / 1e9 * 100 / s}')
        printf '%-22s %10s %14.3f   (%.3f with no program)\n' "  the Wine server" "" "$server_cpu" "$server_alone"
    fi
done
echo "(idle: CPU time over ${idle_seconds} s at the first screen, all threads; first frame: median of ${start_runs} starts;"
echo " sizes stripped; the .exe linked statically, the Linux program without the libraries it loads)"
