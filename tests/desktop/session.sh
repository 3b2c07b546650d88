#!/usr/bin/env bash
# The desktop program in a real X server: keys typed through XTEST as a
# pupil types them, the window's picture read back and compared pixel for
# pixel with the replay tool's screen for the same keys.
# Usage: session.sh PROGRAM REPLAY
set -euo pipefail
program=$1
replay=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

require_tools Xvfb xset xdotool xprop setxkbmap import python3

# Without a display the program says so on one line and ends with status 1.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" >"$work/out" 2>"$work/err"
status=$?
set -e
[[ $status -eq 1 ]] || fail "without a display: exit status $status, not 1"
[[ $(wc -l <"$work/err") -eq 1 && ! -s "$work/out" ]] || fail "without a display: $(cat "$work/err")"

start_xvfb 1600x1200x24
setxkbmap us

"$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
window=
within 15 find_window || fail "no window appeared: $(cat "$work/program.err")"
within 5 xdotool windowfocus --sync "$window" || fail "cannot focus the window"

expect_screen ""  # the menu
# The window's icon is the program's SVG, drawn at build time.
# (Read whole first: grep -q leaving early would break xprop's pipe.)
icon=$(xprop -id "$window" _NET_WM_ICON)
[[ $icon == *"Icon (64 x 64)"* ]] || fail "the window has not got the program's icon: ${icon:0:80}"
# The program scales its picture itself: no GL library is loaded behind the window.
gl=$(grep -oE '[^/]*(libGL|libEGL|libgallium|_dri)[^/ ]*\.so[^/ ]*$' /proc/"$program_pid"/maps | sort -u | tr '\n' ' ' || true)
[[ -z $gl ]] || fail "the program loaded GL: $gl"

# Menu choice 1; x typed with a correction; y negative; yes to another point.
xdotool key 1
xdotool type 5
xdotool key BackSpace
xdotool type 3
xdotool key Return
xdotool type -- -5
xdotool key Return a
expect_screen "15{Backspace}3{Enter}-5{Enter}a"

# A Czech letter from the Czech layout: refused (its line scrolls away above
# "Redo from start"), then typed again into the new entry, where its glyph
# shows. Alt+A in an entry only beeps. The digit is shifted on this layout,
# and still arrives as the digit. Ctrl+Z is the key marked Z on this layout
# (where US has Y); an entry shows code 26's glyph.
setxkbmap cz
xdotool key ccaron Return alt+a 2 ctrl+z ccaron
final="15{Backspace}3{Enter}-5{Enter}ač{Enter}{Alt+A}2{Ctrl+Z}č"
expect_screen "$final"

# The backslash key (X keycode 51; named by its keysym, xdotool would pick
# another key) is a dead key, the diaeresis, on this layout. With Ctrl it is
# the control key Ctrl+\ (right: a blank at the entry's end) and leaves no
# accent pending: the 5 after it is a 5 and the a an a, not an ä.
xdotool key ctrl+51
xdotool type 5
xdotool key ctrl+51
xdotool key a
final+='{Ctrl+\}5{Ctrl+\}a'
expect_screen "$final"

# Made wide, the window shows the same screen at 4:3 between black bars.
xdotool windowsize "$window" 1000 500
expect_screen "$final"

# No window manager runs here, so nobody would carry out a request for full
# screen: Alt+Enter makes the window cover the display itself, painted for
# that size, and a second Alt+Enter puts it back where it was.
geometry() { xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
window_details() { geometry; }
is_at() { [[ $(geometry) == "$1" ]]; }
windowed=$(geometry)
xdotool key alt+Return
within 5 is_at "X=0 Y=0 WIDTH=1600 HEIGHT=1200 " || fail "Alt+Enter: the window is at $(geometry)"
expect_screen "$final"
xdotool key alt+Return
within 5 is_at "$windowed" || fail "the second Alt+Enter: the window is at $(geometry), not $windowed"
expect_screen "$final"

# Ctrl+C in an entry ends the program with status 0.
xdotool key ctrl+c
within 10 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Ctrl+C did not end the program"
set +e
wait "$program_pid"
status=$?
set -e
program_pid=
[[ $status -eq 0 ]] || fail "the program ended with status $status: $(cat "$work/program.err")"
# Started in full screen, the window covers the display, and Alt+Enter makes
# it the usual window (twice 640x480, centred). Then asked to quit while it
# waits (as when the window is closed): status 0 at once.
"$program" --fullscreen >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
within 15 find_window || fail "no window appeared the second time: $(cat "$work/program.err")"
within 5 is_at "X=0 Y=0 WIDTH=1600 HEIGHT=1200 " || fail "--fullscreen: the window is at $(geometry)"
expect_screen ""
xdotool key alt+Return
within 5 is_at "X=160 Y=120 WIDTH=1280 HEIGHT=960 " || fail "out of full screen: the window is at $(geometry)"
expect_screen ""
kill -TERM "$program_pid"
within 5 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "a quit request did not end the program"
set +e
wait "$program_pid"
status=$?
set -e
program_pid=
[[ $status -eq 0 ]] || fail "after a quit request the program ended with status $status"
echo "desktop session: all screens match"
