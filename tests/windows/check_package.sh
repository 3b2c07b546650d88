#!/usr/bin/env bash
# The zip a school copies: the folder with souradnice.exe, the text for
# teachers, the licences and the one-file page with its print view; the .exe a window program of at most 2 MB that
# imports nothing but Windows' own DLLs and carries its manifest and icon.
# Usage: check_package.sh SOURADNICE-WINDOWS.ZIP SOURCE_DIR
set -euo pipefail
zip=$(realpath "$1")
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v x86_64-w64-mingw32-g++ >/dev/null || { echo "no MinGW-w64 compiler: skipped"; exit 77; }
[[ -f $zip ]] || fail "$zip is not built"

(cd "$work" && cmake -E tar xf "$zip") || fail "$zip does not unpack"
expected=("souradnice/souradnice.exe" "souradnice/Jak spustit.txt" "souradnice/souradnice.html"
    "souradnice/licence/Terminus-OFL.txt")
[[ -f $source_dir/LICENSE ]] && expected+=("souradnice/licence/LICENSE.txt")
actual=$(cd "$work" && find souradnice -type f | sort)
[[ $actual == "$(printf '%s\n' "${expected[@]}" | sort)" ]] || fail "the zip holds: $actual"
exe=$work/souradnice/souradnice.exe

size=$(stat -c %s "$exe")
((size <= 2 * 1024 * 1024)) || fail "souradnice.exe is $size bytes, over 2 MB"

# Windows' own DLLs, present on every Windows 10 and 11; the MinGW runtime
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) must be linked in instead.
system_dlls=" kernel32.dll user32.dll gdi32.dll winmm.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll "
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers")
[[ -n $imports ]] || fail "no import table found"
for dll in $imports; do
    [[ $system_dlls == *" $dll "* || $dll == api-ms-win-* ]] || fail "souradnice.exe imports $dll"
done
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "souradnice.exe is not a window program (it would open a console)"
grep -q 'PerMonitorV2' "$exe" || fail "souradnice.exe has no per-monitor DPI manifest"
grep -q 'Resource Directory \[.rsrc\]' <<<"$headers" || fail "souradnice.exe has no resources (icon, version)"
# The version Explorer shows under Properties (UTF-16 strings of the resource).
version=$(strings -el "$exe" | grep -A1 -x ProductVersion | tail -1)
[[ $version == [0-9]*.[0-9]*.[0-9]* ]] || fail "souradnice.exe has no product version ('$version')"

# The one-file page of the browser build, with the worksheets' print view in it.
page="$work/souradnice/souradnice.html"
# Its scripts, module and print view are packed inside it.
problem=$(python3 "$source_dir/tests/web/check_single_file.py" "$page" 2>&1) ||
    fail "souradnice.html: $problem"

# The teachers' text says how to start the program, how to give a class code
# and how to print worksheets, in Czech, readable in Notepad.
text="$work/souradnice/Jak spustit.txt"
grep -q 'Dvakrát klikněte na souradnice.exe' "$text" || fail "Jak spustit.txt does not say how to start"
grep -q -- '--clock' "$text" || fail "Jak spustit.txt does not explain the class code"
grep -q 'souradnice.html' "$text" || fail "Jak spustit.txt does not say where the worksheets come from"
! grep -q $'[^\r]$' "$text" || fail "Jak spustit.txt has lines without CRLF"
echo "windows package: souradnice.exe $version, $size bytes, imports $(tr '\n' ' ' <<<"$imports")"
