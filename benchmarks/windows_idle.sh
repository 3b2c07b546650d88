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
# shellcheck source=idle_lib.sh
source "$root/benchmarks/idle_lib.sh"
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb

# A prepared Wine whose server stays up: the start measured is the program's,
# not Wine's first set-up.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir "$WINEPREFIX"
wineserver -f -p &
server_pid=$!
wineboot -i >/dev/null 2>&1
wine "$exe" --version >/dev/null

# What the Wine server spends with no program of ours running, for comparison.
sleep 2
server_before=$(cpu_ns "$server_pid")
sleep "$idle_seconds"
server_alone=$(percent $(($(cpu_ns "$server_pid") - server_before)))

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
    [[ $name == windows ]] && watch_pid=$server_pid || watch_pid=
    measure "${command[@]}"
    label=$([[ $name == windows ]] && echo "souradnice.exe (Wine)" || echo "souradnice (SDL2)")
    printf '%-22s %10d %14.3f %18.1f %16.1f\n' "$label" $(($(stat -c %s "$file") / 1024)) "$cpu" "$median" "$rss"
    if [[ $name == windows ]]; then
        printf '%-22s %10s %14.3f   (%.3f with no program)\n' "  the Wine server" "" "$watch_cpu" "$server_alone"
    fi
done
echo "(idle: CPU time over ${idle_seconds} s at the first screen, all threads; first frame: median of ${start_runs} starts;"
echo " sizes stripped; the .exe linked statically, the Linux program without the libraries it loads)"
