#!/usr/bin/env bash
# The Czech catalogue holds a translation of every message of the command
# line as the source has it now, and its formats agree with the originals.
# Usage: check_po.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
xgettext --language=C++ --keyword=_ --from-code=UTF-8 --package-name=souradnice \
    -o "$work/souradnice.pot" app/main.cpp
msgcmp po/cs.po "$work/souradnice.pot" || { echo "FAIL: po/cs.po is behind app/main.cpp" >&2; exit 1; }
msgfmt --check --statistics -o /dev/null po/cs.po 2>"$work/stats"
grep -Eq 'fuzzy|untranslated' "$work/stats" && { echo "FAIL: $(cat "$work/stats")" >&2; exit 1; }
echo "po/cs.po: $(cat "$work/stats")"
