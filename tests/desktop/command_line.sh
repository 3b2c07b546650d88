#!/usr/bin/env bash
# The desktop program's command line: a class code fixes the reading passes
# (the window shows what the replay shows with the same --time), bad codes are
# refused on one line before any window opens, and --help speaks Czech under
# a Czech language setting (from the build tree's catalogue beside it).
# Usage: command_line.sh PROGRAM REPLAY
set -euo pipefail
program=$1
replay=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

require_tools Xvfb xset xdotool setxkbmap import python3

# Bad codes: one line on standard error, status 2, and no window even where
# one could open (status 1 would mean it looked for a display first).
for code in 25:00:00.00 12:60:00.00 12:00:00 text ""; do
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" --clock "$code" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    [[ $status -eq 2 ]] || fail "--clock '$code': exit status $status, not 2"
    [[ $(wc -l <"$work/err") -eq 1 && ! -s "$work/out" ]] ||
        fail "--clock '$code' said: $(cat "$work/err")"
    grep -q -- "--clock" "$work/err" || fail "--clock '$code': the line does not name the option"
done
set +e
"$program" --clock >/dev/null 2>"$work/err"
status=$?
set -e
[[ $status -eq 2 && $(wc -l <"$work/err") -eq 1 ]] || fail "--clock without a value: $status"

# --help: English by default, Czech when the language asks for it.
LC_ALL=C.UTF-8 LANGUAGE= "$program" --help >"$work/en"
grep -q '^Usage: souradnice' "$work/en" || fail "English --help: $(head -1 "$work/en")"
grep -q -- '--clock HH:MM:SS.CC' "$work/en" || fail "English --help does not list --clock"
LC_ALL=C.UTF-8 LANGUAGE=cs "$program" --help >"$work/cs"
grep -q '^Použití: souradnice' "$work/cs" || fail "Czech --help: $(head -1 "$work/cs")"
grep -q 'kód třídy' "$work/cs" || fail "Czech --help does not explain the class code"
LC_ALL=C.UTF-8 LANGUAGE=cs "$program" --clock 24:00:00.00 2>"$work/err" && fail "24:00 taken"
grep -q 'chce kód třídy' "$work/err" || fail "Czech refusal: $(cat "$work/err")"

# A class code in the window: the same passes as the replay with that --time.
start_xvfb 1024x768x24
setxkbmap us
"$program" --clock 08:15:30.25 >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
window=
within 15 find_window || fail "no window appeared: $(cat "$work/program.err")"
within 5 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
replay_args=(--time 08:15:30.25)
xdotool key 2
expect_screen "2"
xdotool key x a
expect_screen "2xa"
xdotool key x
expect_screen "2xax"
kill -TERM "$program_pid"
within 5 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "a quit request did not end the program"
wait "$program_pid" || fail "the program ended with status $?"
program_pid=
echo "command line: class codes and languages as expected"
