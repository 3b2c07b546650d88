#!/usr/bin/env bash
# The desktop program under a real window manager (Openbox on Xvfb): Alt+Enter
# switches full screen and back without a key reaching the drill; keys typed
# around resizes, full screen and a minimise are all taken, and the picture
# comes back each time; the window manager's close request ends the program
# at once with status 0. Screens are compared with the replay tool's.
# Usage: window_manager.sh PROGRAM REPLAY
set -euo pipefail
program=$1
replay=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

require_tools Xvfb openbox wmctrl xdotool xwininfo xprop xset setxkbmap import python3

start_xvfb 1024x768x24
setxkbmap us

start_openbox

"$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
window=
within 15 find_window || fail "no window appeared: $(cat "$work/program.err")"

# "X,Y WxH" of the window's inside, on the screen.
geometry() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x "," y " " w "x" h}'
}
screen_size=$(xwininfo -root | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print w "x" h}')
window_details() { echo "window $(geometry)"; }
is_geometry() { [[ $(geometry) == "$1" ]]; }
is_size() { [[ $(geometry) == *" $1" ]]; }
is_fullscreen() {
    is_geometry "0,0 $screen_size" && xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN
}
is_windowed() { ! xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
is_viewable() { xwininfo -id "$window" | grep -q 'Map State: IsViewable'; }
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]]; }
focus() {
    timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    within 5 is_viewable || fail "the window is not shown"
    within 5 has_focus || fail "the window did not get the keyboard"
}

focus
windowed=$(geometry)
[[ $windowed != "0,0 $screen_size" ]] || fail "the window starts as full screen"
expect_screen ""  # the menu

# Alt+Enter in the middle of an entry, keys just before and after it: had
# its Enter reached the drill, the entry would end and the y prompt follow.
xdotool key --delay 0 1 5 alt+Return
within 5 is_fullscreen || fail "Alt+Enter did not fill the screen: $(geometry)"
expect_screen "15"
xdotool key --delay 0 BackSpace alt+Return 3
within 5 is_geometry "$windowed" || fail "a second Alt+Enter did not restore $windowed: $(geometry)"
is_windowed || fail "still marked full screen after the second Alt+Enter"
expect_screen "15{Backspace}3"

# Keys while a resize is on its way and right after it arrives; then a
# resize alone, which must paint the picture again by itself.
xdotool key Return
xdotool windowsize "$window" 900 500
xdotool type -- -
within 5 is_size 900x500 || fail "the window was not resized to 900x500: $(geometry)"
xdotool key 5
xdotool windowsize "$window" 700 900
xdotool key Return
within 5 is_size 700x900 || fail "the window was not resized to 700x900: $(geometry)"
xdotool windowsize "$window" 700 600
within 5 is_size 700x600 || fail "the window was not resized to 700x600: $(geometry)"
expect_screen "15{Backspace}3{Enter}-5{Enter}"

minimise() {
    timeout 5 xdotool windowminimize --sync "$window" || true
    within 5 bash -c "xprop -id $window WM_STATE | grep -q Iconic" || fail "the window was not minimised"
}
# Minimised and brought back: the picture returns without a key; the second
# time keys follow as soon as the window has the keyboard again.
minimise
focus
expect_screen "15{Backspace}3{Enter}-5{Enter}"
minimise
focus
xdotool key a 7 Return
expect_screen "15{Backspace}3{Enter}-5{Enter}a7{Enter}"

# Full screen from a resized window and back to that size, keys between.
# Held down past the key repeat, Alt+Enter switches once, not back and forth.
xset r rate 150 20  # a quick repeat, so that a short hold repeats
xprop -spy -id "$window" _NET_WM_STATE >"$work/states" &
spy_pid=$!
within 5 test -s "$work/states" || fail "cannot watch the window's state"
xdotool keydown alt+Return sleep 0.5 keyup Return keyup alt key minus
xset r rate 660 25  # the server's usual repeat again
within 5 is_fullscreen || fail "Alt+Enter did not fill the screen from 700x600: $(geometry)"
kill "$spy_pid"
wait "$spy_pid" 2>/dev/null || true
spy_pid=
switches=$(($(uniq "$work/states" | wc -l) - 1))
((switches == 1)) || fail "Alt+Enter held down switched the window $switches times"
xdotool key --delay 0 2 alt+Return
within 5 is_size 700x600 || fail "Alt+Enter did not restore 700x600: $(geometry)"
expect_screen "15{Backspace}3{Enter}-5{Enter}a7{Enter}-2"

# The close button's request, through the window manager, while an entry waits.
start=$(now_ms)
wmctrl -i -c "$window"
within 2 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "the close request did not end the program"
set +e
wait "$program_pid"
status=$?
set -e
program_pid=
[[ $status -eq 0 ]] || fail "after the close request the program ended with status $status: $(cat "$work/program.err")"
[[ ! -s $work/program.out ]] || fail "the program wrote to standard output: $(cat "$work/program.out")"
echo "window manager: full screen, resizes, minimise and close all as expected ($(($(now_ms) - start)) ms to close)"
