# The desktop benchmarks' common part, sourced by desktop_idle.sh and
# windows_idle.sh: an X server of their own, and the figures of one program
# (start to first frame, CPU while it waits, peak memory). The sourcing script
# sets work (a scratch folder), idle_seconds and start_runs, and kills
# xvfb_pid when it ends.

xvfb_pid=

# Xvfb on a free display number (it tells the number on fd 3); sets DISPLAY.
# -noreset: otherwise it starts over whenever its last client leaves.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$work/display")"
}

# Nanoseconds on a CPU, all threads of the process together.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.0f", ns}'; }

# Percent of a core that ns nanoseconds make over the idle time.
percent() { awk -v ns="$1" -v s="$idle_seconds" 'BEGIN {print ns / 1e9 * 100 / s}'; }

# Starts COMMAND... under /usr/bin/time and waits for its first frame; sets
# run_pid (the program), time_pid, started and first (both in seconds).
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

# SDL and Wine both turn SIGTERM into a quit: a clean end.
stop() {
    kill -TERM "$run_pid"
    wait "$time_pid" || true
}

# The figures of COMMAND...: median (ms from start to first frame over
# start_runs starts), cpu (% of a core while it waits idle_seconds at its
# first screen), rss (peak MiB); with watch_pid set, also watch_cpu, that
# process's % over the same seconds.
measure() {
    local times=() before after watch_before
    for _ in $(seq "$start_runs"); do
        start "$@"
        times+=("$(awk -v a="$started" -v b="$first" 'BEGIN {print (b - a) * 1000}')")
        stop
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((start_runs + 1) / 2))p")

    start "$@"
    sleep 1  # let the start-up settle before measuring the wait
    before=$(cpu_ns "$run_pid")
    [[ -n ${watch_pid:-} ]] && watch_before=$(cpu_ns "$watch_pid")
    sleep "$idle_seconds"
    after=$(cpu_ns "$run_pid")
    [[ -n ${watch_pid:-} ]] && watch_cpu=$(percent $(($(cpu_ns "$watch_pid") - watch_before)))
    stop
    cpu=$(percent $((after - before)))
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2 / 1024}' "$work/time")
}
