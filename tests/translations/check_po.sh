#!/usr/bin/env bash
# Every catalogue in po/ holds a translation of every message the programs
# pass through Messages::translate, as the sources have them now, and its
# formats agree with the originals. A new po/LANG.po is checked with the rest.
# Libraries below the catalogues give their reasons in English and the
# program translates them, so these count as messages too: a bad address or
# port (the server's BadArgument), no window to open (the desktop hosts'
# DisplayUnavailable, whose first argument is the reason).
# Usage: check_po.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
mapfile -t sources < <(find app src tools -name '*.cpp' | sort)
xgettext --language=C++ --keyword=translate --keyword=BadArgument --keyword=DisplayUnavailable:1 --from-code=UTF-8 --package-name=souradnice \
    -o "$work/souradnice.pot" "${sources[@]}"
grep -q '^"Usage: souradnice \[' "$work/souradnice.pot" || { echo "FAIL: no messages found" >&2; exit 1; }
catalogues=(po/*.po)
[[ -f ${catalogues[0]} ]] || { echo "FAIL: no catalogue in po/" >&2; exit 1; }
for po in "${catalogues[@]}"; do
    msgcmp "$po" "$work/souradnice.pot" || { echo "FAIL: $po is behind the sources" >&2; exit 1; }
    msgfmt --check --statistics -o /dev/null "$po" 2>"$work/stats"
    grep -Eq 'fuzzy|untranslated' "$work/stats" && { echo "FAIL: $po: $(cat "$work/stats")" >&2; exit 1; }
    echo "$po: $(cat "$work/stats")"
done
