#!/usr/bin/env bash
# Every catalogue in po/ holds a translation of every message the programs
# pass through Messages::translate, as the sources have them now, and its
# formats agree with the originals. A new po/LANG.po is checked with the rest.
# The server's library stands below the catalogues: the reasons it gives for
# a bad address or port (BadArgument) are translated by the program, so they
# count as messages too.
# Usage: check_po.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
mapfile -t sources < <(find app src tools -name '*.cpp' | sort)
xgettext --language=C++ --keyword=translate --keyword=BadArgument --from-code=UTF-8 --package-name=souradnice \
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
