#!/usr/bin/env bash
# The Debian package made from this build: it holds the program and the
# files by which a desktop finds it, those files are valid, and it depends on
# the SDL2 library it was linked against.
# Usage: check_deb.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

app_id=cz.souradnice.Souradnice
desktop-file-validate "$source_dir/data/$app_id.desktop" || fail "the .desktop entry is not valid"
appstreamcli validate --no-net "$source_dir/data/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "the AppStream metainfo is not valid: $(cat "$work/appstream.log")"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: $(ls "$work")"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/souradnice \
    ./usr/share/applications/$app_id.desktop \
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg \
    ./usr/share/metainfo/$app_id.metainfo.xml \
    ./usr/share/man/man1/souradnice.1; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
[[ $(dpkg-deb -f "$deb" Depends) == *libsdl2-2.0-0* ]] || fail "the package does not depend on SDL2: $(dpkg-deb -f "$deb" Depends)"
[[ $(dpkg-deb -f "$deb" Package) == souradnice ]] || fail "the package is not named souradnice"

# The manual page reads without warnings.
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$source_dir/data/souradnice.1" >"$work/man.txt" 2>"$work/man.err" ||
    fail "the manual page does not format: $(cat "$work/man.err")"
[[ ! -s "$work/man.err" ]] || fail "the manual page has warnings: $(cat "$work/man.err")"

# The packaged program is the one built, and it runs.
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/souradnice" --version >"$work/version" || fail "the packaged program does not run"
grep -q '^souradnice ' "$work/version" || fail "unexpected --version: $(cat "$work/version")"
