# Shared by the desktop tests (sourced): a scratch folder and the processes a
# test starts, ended with it; failing, polling, an X server of our own, the
# program's window, and its picture against the replay tool's.
# Needs $program, $replay and $here set by the test.

work=$(mktemp -d)
xvfb_pid=
wm_pid=
program_pid=
spy_pid=

# Ends what the test started, the X server last. A test with more to end
# defines its own cleanup around this.
stop_processes() {
    local pid
    for pid in "$spy_pid" "$program_pid" "$wm_pid" "$xvfb_pid"; do
        [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    done
    for pid in "$spy_pid" "$program_pid" "$wm_pid" "$xvfb_pid"; do
        [[ -n $pid ]] && wait "$pid" 2>/dev/null || true
    done
}
cleanup() {
    stop_processes
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/packages-test.txt)"
    done
}

# Milliseconds since the epoch.
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }

# Polls until a command succeeds, for at most $1 seconds.
within() {
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    until "$@"; do
        (($(now_ms) < deadline)) || return 1
        sleep 0.05
    done
}

# Xvfb with a screen of $1 (WxHxD); the server picks a free display number and
# tells it on fd 3. Sets xvfb_pid and DISPLAY.
start_xvfb() {
    # -noreset: without it the server starts over whenever its last client
    # leaves, and a program started in that moment finds no display.
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    within 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -1 "$work/display")"
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
    # On a loaded machine the first clients may come before the server takes them.
    within 10 xset q >/dev/null 2>&1 || fail "Xvfb on $DISPLAY takes no clients: $(cat "$work/xvfb.log")"
}

# Openbox with its stock settings, not those of whoever runs the test; sets
# wm_pid. Started again if it gives up on a display that is slow to answer.
start_openbox() {
    local attempt
    for attempt in 1 2 3; do
        XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/wm.log" 2>&1 &
        wm_pid=$!
        within 10 wmctrl -m >/dev/null 2>&1 && return 0
        kill "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
    done
    fail "the window manager did not start: $(cat "$work/wm.log")"
}

# Sets window to the program's window, once it has one.
find_window() {
    window=$(xdotool search --pid "$program_pid" 2>/dev/null | head -1)
    [[ -n $window ]]
}

# How the window's picture is compared: every window pixel against the
# Screen pixel under its centre and black bars (the desktop program's own
# scaling); a test of a window scaled by other means checks only the middle
# of each Screen pixel (window_check=()).
window_check=(--every-pixel)

# Waits until the window shows exactly the replay's screen for the keys $1.
# A test may define window_details to say more about the window on failure.
expect_screen() {
    local keys=$1 details=
    declare -F window_details >/dev/null && details=" ($(window_details))"
    # replay_args, when a test sets it, goes to the replay too (e.g. --time).
    "$replay" ${replay_args[@]+"${replay_args[@]}"} --raw "$work/expected.raw" "$keys" 2>/dev/null ||
        fail "replay of '$keys' failed"
    shows_expected() {
        import -window "$window" -depth 8 "ppm:$work/window.ppm" 2>/dev/null &&
            python3 "$here/window_screen.py" ${window_check[@]+"${window_check[@]}"} "$work/window.ppm" \
                "$work/expected.raw" >"$work/diff"
    }
    within 15 shows_expected ||
        fail "after '$keys'$details the window differs from the replay: $(cat "$work/diff")"
}
