#!/usr/bin/env bash
# Sessions replayed against the screens, output and exit status they gave
# before the drill's screens were mended (recorded from commit 821cec5's
# souradnice-replay). A session marked "same" must still give exactly those
# bytes; one marked with a mend must now differ, so the set keeps showing
# both sides: what the mends change and that nothing else moved.
#
#     tests/tools/screens_kept.sh REPLAY            check
#     tests/tools/screens_kept.sh --record REPLAY   write the digests again
#
# Table (screens_kept.txt): name|time|keys|expect|screen sha256|output sha256|status
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
table=$here/screens_kept.txt
record=false
if [[ ${1:-} == --record ]]; then record=true; shift; fi
replay=${1:?usage: screens_kept.sh [--record] REPLAY}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
same=0
changed=0
: >"$work/table"
while IFS= read -r line; do
    if [[ -z $line || $line == \#* ]]; then
        printf '%s\n' "$line" >>"$work/table"
        continue
    fi
    IFS='|' read -r name time keys expect screen_sum output_sum status <<<"$line"
    rc=0
    "$replay" --time "$time" --raw "$work/screen" -- "$keys" >"$work/output" 2>&1 || rc=$?
    got_screen=$(sha256sum <"$work/screen" | cut -c1-64)
    got_output=$(sha256sum <"$work/output" | cut -c1-64)
    if $record; then
        printf '%s|%s|%s|%s|%s|%s|%s\n' "$name" "$time" "$keys" "$expect" "$got_screen" "$got_output" "$rc" >>"$work/table"
        continue
    fi
    kept=false
    [[ $got_screen == "$screen_sum" && $got_output == "$output_sum" && $rc == "$status" ]] && kept=true
    if [[ $expect == same ]]; then
        same=$((same + 1))
        if ! $kept; then
            echo "FAIL: $name ($keys at $time) is no longer what it was"
            [[ $rc == "$status" ]] || echo "      exit status $rc, was $status"
            [[ $got_output == "$output_sum" ]] || sed 's/^/      output: /' "$work/output"
            failures=$((failures + 1))
        fi
    else
        changed=$((changed + 1))
        if $kept; then
            echo "FAIL: $name ($keys at $time) should show the mended $expect, but is as before"
            failures=$((failures + 1))
        fi
    fi
done <"$table"

if $record; then
    cp "$work/table" "$table"
    echo "recorded $table"
    exit 0
fi
echo "$same sessions as before, $changed changed by a mend, $failures failure(s)"
[[ $failures == 0 ]]
