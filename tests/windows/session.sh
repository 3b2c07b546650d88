#!/usr/bin/env bash
# The Windows program under Wine, in a real X server with a window manager:
# keys typed through XTEST as a pupil types them (digits, a correction, a
# Czech letter from the Czech layout, Alt with a letter, Alt+Enter to full
# screen and back), every pixel of the window's picture compared with the
# replay tool's screen as the window painter scales it, after each step; the
# beep's sound; CPU while it waits; a class code giving the replay's reading pass and a bad one refused; key 3,
# Ctrl+Break and the window's close request each end it with status 0.
# On a Czech Windows its --help is the Linux program's Czech --help.
# Usage: session.sh SOURADNICE.EXE REPLAY LINUX_SOURADNICE
set -euo pipefail
program=$1
replay=$2
linux_program=$3
tests=$(cd "$(dirname "$0")" && pwd)
desktop=$(cd "$tests/../desktop" && pwd)

# Skipped (ctest's SKIP_RETURN_CODE) only where the Windows program cannot be built.
command -v x86_64-w64-mingw32-g++ >/dev/null || { echo "no MinGW-w64 compiler: skipped"; exit 77; }

# shellcheck source=../desktop/lib.sh
source "$desktop/lib.sh"
# Wine's processes go with the Wine server, before the X server they use.
cleanup() {
    [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
    stop_processes
    wait 2>/dev/null || true
    rm -rf "$work"
}
here=$desktop  # where lib.sh finds window_screen.py

require_tools wine wineboot wineserver Xvfb openbox wmctrl xdotool xwininfo xprop xset setxkbmap import python3
[[ -f $program ]] || fail "$program is not built"

start_xvfb 1600x1200x24
setxkbmap us
start_openbox

# The speaker's sound into a file: Wine's ALSA driver, ALSA's file plugin.
mkdir "$work/home"
cat >"$work/home/.asoundrc" <<EOF
pcm.!default {
    type file
    slave.pcm "null"
    file "$work/beep.wav"
    format "wav"
}
EOF
export HOME="$work/home"

# A Windows of our own, made once (without the .NET and HTML engines it
# would offer to download), its server kept running between the starts.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir "$WINEPREFIX"
wineserver -p
wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$work/wineboot.log")"
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 ||
    fail "cannot choose Wine's ALSA driver"

# The command line's texts arrive on the standard handles when there are any;
# started with none (as by a double click), --help shows a message box, which
# Enter closes.
version=$(wine "$program" --version 2>&1) || fail "--version failed: $version"
[[ $version == "souradnice "[0-9]* ]] || fail "--version says '$version'"
# Czech from the catalogue built into the .exe, word for word as gettext
# gives it on Linux from the same po/cs.po.
czech_help=$(LANG=cs_CZ.UTF-8 wine "$program" --help 2>&1) || fail "Czech --help failed: $czech_help"
linux_help=$(LC_ALL=C.UTF-8 LANGUAGE=cs "$linux_program" --help)
[[ $linux_help == "Použití: souradnice "* ]] || fail "the Linux program's Czech --help: $linux_help"
[[ $czech_help == "$linux_help" ]] || fail "Czech --help on Windows: $czech_help"
english_help=$(LANG=en_GB.UTF-8 wine "$program" --help 2>&1)
[[ $english_help == "Usage: souradnice "* ]] || fail "English --help on Windows: $english_help"
wine start /wait /unix "$program" --help </dev/null >/dev/null 2>&1 &
help_pid=$!
message_box() {
    window=$(xdotool search --onlyvisible --name '^Souřadnice$' 2>/dev/null | head -1)
    [[ -n $window ]]
}
within 30 message_box || fail "--help without standard handles showed no message box"
[[ $(xwininfo -id "$window") != *"Width: 1280"* ]] || fail "--help without standard handles opened the drill's window"
timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key Return
within 10 bash -c "! kill -0 $help_pid 2>/dev/null" || fail "Enter did not close the message box of --help"
wait "$help_pid" || fail "--help with a message box ended with status $?"

# The program's own window (Wine keeps a hidden one beside it for each process).
find_window() {
    window=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -1)
    [[ -n $window ]]
}
geometry() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x "," y " " w "x" h}'
}
window_details() { echo "window $(geometry)"; }
is_geometry() { [[ $(geometry) == "$1" ]]; }
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]]; }
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
# Waits for the program to end and checks its status.
expect_end() {
    within 10 ended || fail "$1 did not end the program"
    set +e
    wait "$program_pid"
    local status=$?
    set -e
    program_pid=
    [[ $status -eq 0 ]] || fail "after $1 the program ended with status $status: $(cat "$work/program.err")"
}
# CPU time of the process in nanoseconds, all its threads.
cpu_ns() { cat /proc/"$program_pid"/task/*/schedstat | awk '{ns += $1} END {printf "%.0f", ns}'; }

wine "$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
window=
within 30 find_window || fail "no window appeared: $(cat "$work/program.err")"
timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
within 5 has_focus || fail "the window did not get the keyboard"
windowed=$(geometry)
[[ $windowed == *" 1280x960" ]] || fail "the window did not open at twice 640x480: $windowed"
[[ $(xdotool getwindowname "$window") == "Souřadnice" ]] || fail "the window is titled '$(xdotool getwindowname "$window")'"
# Read whole first: grep -q stopping at the match would break xprop's pipe.
icon=$(xprop -id "$window" _NET_WM_ICON)
[[ $icon == *'Icon (32 x 32)'* ]] || fail "the window has not got the program's icon"
expect_screen ""  # the menu

# Waiting at the menu costs next to nothing: at most 0.5 % of a core.
sleep 1
before=$(cpu_ns)
sleep 4
after=$(cpu_ns)
((after - before <= 20000000)) || fail "at the menu the program used $(((after - before) / 1000000)) ms of CPU in 4 s"

# Menu choice 1; x typed with a correction; y negative; yes to another point.
xdotool key 1
xdotool type 5
xdotool key BackSpace
xdotool type 3
xdotool key Return
xdotool type -- -5
xdotool key Return a
keys="15{Backspace}3{Enter}-5{Enter}a"
expect_screen "$keys"

# The editing keys, which Windows sends by scan code with the extended flag.
xdotool key 7 8 Left Left Delete Home Insert 9 End Right BackSpace
keys+="78{Left}{Left}{Del}{Home}{Ins}9{End}{Right}{Backspace}"
expect_screen "$keys"

# A Czech letter from the Czech layout: refused with "Redo from start". Alt+A
# in an entry only beeps; it must not type the letter. F10 and Alt alone must
# not open the window's menu, which would take the keys after them. Ctrl+T
# shows the function-key line. The digit is shifted on this layout and still
# arrives as the digit.
setxkbmap cz
xdotool key ccaron Return alt+a F10 alt ctrl+t 2
keys+="č{Enter}{Alt+A}{F10}{Ctrl+T}2"
expect_screen "$keys"
# Alt+A's beep: a quarter of a second at 800 Hz. Its device closed after it,
# the program waits as quietly as before.
within 10 python3 "$tests/tone.py" "$work/beep.wav" >"$work/tone" || fail "no beep after Alt+A: $(cat "$work/tone")"
sleep 1
before=$(cpu_ns)
sleep 2
after=$(cpu_ns)
((after - before <= 10000000)) || fail "after a beep the program used $(((after - before) / 1000000)) ms of CPU in 2 s"

# Alt+Enter in the middle of an entry: had its Enter reached the drill, the
# entry would end and the y prompt follow.
# Held down past the key repeat, it switches once, not back and forth.
screen_size=$(xwininfo -root | awk '/^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print w "x" h}')
xprop -spy -id "$window" _NET_WM_STATE >"$work/states" &
spy_pid=$!
within 5 test -s "$work/states" || fail "cannot watch the window's state"
xset r rate 150 20  # a quick repeat, so that a short hold repeats
xdotool keydown alt+Return sleep 0.5 keyup Return keyup alt
xset r rate 660 25  # the server's usual repeat again
within 5 is_geometry "0,0 $screen_size" || fail "Alt+Enter did not fill the screen: $(geometry)"
expect_screen "$keys"
kill "$spy_pid"
wait "$spy_pid" 2>/dev/null || true
spy_pid=
switches=$(($(uniq "$work/states" | wc -l) - 1))
((switches == 1)) || fail "Alt+Enter held down switched the window $switches times: $(cat "$work/states")"
xdotool key alt+Return
within 5 is_geometry "$windowed" || fail "a second Alt+Enter did not restore $windowed: $(geometry)"
expect_screen "$keys"

# Made wide, the window shows the same screen at 4:3 between black bars.
xdotool windowsize "$window" 1000 500
within 5 bash -c "xwininfo -id $window | grep -q 'Width: 1000'" || fail "the window was not resized: $(geometry)"
expect_screen "$keys"

# The point, no more points, back to the menu; key 3 ends with status 0.
xdotool key Return 3 Return n a
keys+="{Enter}3{Enter}na"
expect_screen "$keys"
xdotool key 3
expect_end "key 3"
setxkbmap us

# A bad class code: one line, status 2, no window.
set +e
wine "$program" --clock 25:00:00.00 >"$work/program.out" 2>"$work/program.err"
status=$?
set -e
((status == 2)) || fail "--clock 25:00:00.00 ended with status $status"
(($(wc -l <"$work/program.err") == 1)) || fail "--clock 25:00:00.00 said: $(cat "$work/program.err")"

# With a class code the reading pass is the replay's with the same time; the
# close button's request, through the window manager, ends it there.
wine "$program" --clock 08:15:30.25 >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
within 30 find_window || fail "no window appeared the second time: $(cat "$work/program.err")"
timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
within 5 has_focus || fail "the window did not get the keyboard the second time"
expect_screen ""
xdotool key 2
replay_args=(--time 08:15:30.25)
expect_screen "2"
replay_args=()
wmctrl -i -c "$window"
expect_end "the close request"

# Ctrl+Break (Ctrl+Pause on a PC keyboard) in an entry ends with status 0.
wine "$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
within 30 find_window || fail "no window appeared the third time: $(cat "$work/program.err")"
timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
within 5 has_focus || fail "the window did not get the keyboard the third time"
xdotool key 1 5
expect_screen "15"
xdotool key ctrl+Pause
expect_end "Ctrl+Break"
echo "windows session: all screens match, idle $(((after - before) / 1000)) µs of CPU in 4 s"
