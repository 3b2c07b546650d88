#!/usr/bin/env bash
# The Debian package made from this build: it holds the program and the
# files by which a desktop finds it, those files are valid, and it depends on
# the SDL2 library it was linked against. lintian finds no error and no
# warning in it; its manual pages (English and Czech) format without warnings.
# Installed by dpkg (into a root of its own), its programs speak Czech on a
# Czech system with nothing else set.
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

# A browser build that cannot be made: no package, and one line that says why.
mkdir "$work/refused"
(cd "$work/refused" && SOURADNICE_WEB_BUILD_DIR=/dev/null/web cpack -G DEB --config "$build/CPackConfig.cmake" \
    >cpack.log 2>&1) && fail "cpack made a package without the page"
[[ -z $(find "$work/refused" -name '*.deb') ]] || fail "a refused package left a .deb behind"
[[ $(grep -c 'The package ships the browser page, which could not be built' "$work/refused/cpack.log") == 1 ]] ||
    fail "the refusal does not say why in one line: $(cat "$work/refused/cpack.log")"
# The package built from a tree without the browser build builds it.
(cd "$work" && SOURADNICE_WEB_BUILD_DIR=$work/web cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.log")"
[[ -f $work/web/web/souradnice.html ]] || fail "cpack did not build the page"
debs=("$work"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: $(ls "$work")"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/souradnice \
    ./usr/share/applications/$app_id.desktop \
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg \
    ./usr/share/metainfo/$app_id.metainfo.xml \
    ./usr/bin/souradnice-worksheet \
    ./usr/bin/souradnice-server \
    ./usr/share/man/man1/souradnice-server.1.gz \
    ./usr/share/man/cs/man1/souradnice-server.1.gz \
    ./usr/share/man/man1/souradnice.1.gz \
    ./usr/share/man/man1/souradnice-worksheet.1.gz \
    ./usr/share/man/cs/man1/souradnice.1.gz \
    ./usr/share/man/cs/man1/souradnice-worksheet.1.gz \
    ./usr/share/doc/souradnice/copyright \
    ./usr/share/doc/souradnice/changelog.gz \
    ./usr/share/doc/souradnice/pruvodce-pro-ucitele.md \
    ./usr/share/doc/souradnice/worksheet-page.png \
    ./usr/share/doc/souradnice/worksheet-answers.png \
    ./usr/share/souradnice/souradnice.html \
    ./usr/share/applications/$app_id.Page.desktop; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
for po in "$source_dir"/po/*.po; do
    file=./usr/share/locale/$(basename "$po" .po)/LC_MESSAGES/souradnice.mo
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
[[ $(dpkg-deb -f "$deb" Depends) == *libsdl2-2.0-0* ]] || fail "the package does not depend on SDL2: $(dpkg-deb -f "$deb" Depends)"
[[ $(dpkg-deb -f "$deb" Package) == souradnice ]] || fail "the package is not named souradnice"

[[ $(dpkg-deb -f "$deb" Maintainer) == *@* && $(dpkg-deb -f "$deb" Maintainer) != *localhost* ]] ||
    fail "no real maintainer: $(dpkg-deb -f "$deb" Maintainer)"

# lintian: no error and no warning (its notes, e.g. on hardening, are no faults).
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"

# Installed as dpkg installs it, into a root with a dpkg database of its own
# (the libraries it depends on are the build machine's).
mkdir -p "$work/root/var/lib/dpkg/info" "$work/root/var/lib/dpkg/updates"
touch "$work/root/var/lib/dpkg/status"
dpkg --root="$work/root" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
    fail "dpkg cannot install the package: $(cat "$work/dpkg.log")"
[[ $(dpkg --root="$work/root" -s souradnice | grep '^Status:') == "Status: install ok installed" ]] ||
    fail "dpkg did not install the package: $(cat "$work/dpkg.log")"
doc=$work/root/usr/share/doc/souradnice
# The changelog's version is the package's.
gzip -dc "$doc/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[[ $changelog_version == "$(dpkg-deb -f "$deb" Version)" ]] ||
    fail "changelog version $changelog_version, package $(dpkg-deb -f "$deb" Version)"
grep -q '^License: OFL-1.1' "$doc/copyright" || fail "the copyright file does not name the font's licence"
# The guide is the repository's, and its pictures are beside it.
cmp -s "$doc/pruvodce-pro-ucitele.md" "$source_dir/docs/pruvodce-pro-ucitele.md" || fail "the packaged guide is not docs/"
for picture in $(grep -o '([a-z-]*\.png)' "$source_dir/docs/pruvodce-pro-ucitele.md" | tr -d '()'); do
    [[ -f $doc/$picture ]] || fail "the guide's picture $picture is not beside it"
done

# The one-file page, and a launcher entry that opens it where the package puts it.
page=$work/root/usr/share/souradnice/souradnice.html
# Its scripts, module and print view are packed inside it.
problem=$(python3 "$source_dir/tests/web/check_single_file.py" "$page" 2>&1) ||
    fail "the packaged page: $problem"
entry=$work/root/usr/share/applications/$app_id.Page.desktop
desktop-file-validate "$entry" || fail "the page's launcher entry is not valid"
grep -qx 'Exec=xdg-open /usr/share/souradnice/souradnice.html' "$entry" || fail "the page's entry: $(grep Exec "$entry")"
[[ $(dpkg-deb -f "$deb" Depends) == *xdg-utils* ]] || fail "the package does not depend on xdg-utils, which opens the page"

# The packaged manual pages read without warnings, and the Czech ones in Czech.
for page in "$work"/root/usr/share/man/man1/*.1.gz "$work"/root/usr/share/man/cs/man1/*.1.gz; do
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/man.txt" 2>"$work/man.err" ||
        fail "$page does not format: $(cat "$work/man.err")"
    [[ ! -s "$work/man.err" ]] || fail "$page has warnings: $(cat "$work/man.err")"
    [[ $page != */cs/* ]] || grep -q 'VOLBY' "$work/man.txt" || fail "$page is not in Czech"
done

# The packaged program is the one built, and it runs; on a Czech system its
# --help and the worksheet tool's are in Czech from the packaged catalogue.
"$work/root/usr/bin/souradnice" --version >"$work/version" || fail "the packaged program does not run"
grep -q '^souradnice ' "$work/version" || fail "unexpected --version: $(cat "$work/version")"
# shellcheck source=czech.sh
source "$(dirname "$0")/czech.sh"
czech_locale "$work"
for program in souradnice souradnice-worksheet souradnice-server; do
    in_czech "$work/root/usr/bin/$program" --help >"$work/help" || fail "the packaged $program --help failed"
    grep -q "^Použití: $program " "$work/help" ||
        fail "the packaged $program does not use its catalogue: $(head -1 "$work/help")"
done
"$work/root/usr/bin/souradnice-worksheet" --clock 08:00:00.00 -o "$work/sheet.pdf" ||
    fail "the packaged worksheet tool does not run"
[[ $(head -c 5 "$work/sheet.pdf") == %PDF- ]] || fail "the packaged worksheet tool wrote no PDF"
"$work/root/usr/bin/souradnice-server" --version | grep -q '^souradnice-server ' ||
    fail "the packaged classroom server does not run"
# The packaged server serves the packaged site: the page at the address it
# prints for the pupils.
site=$work/root/usr/share/souradnice/site
[[ -f $site/index.html ]] || fail "the served page is not installed for the server"
# With no folder named it serves the page installed beside it (a free port,
# and the results in a folder of the test's own).
XDG_DATA_HOME=$work/results LANGUAGE=en "$work/root/usr/bin/souradnice-server" --listen 127.0.0.1 --port 0 \
    >"$work/server.out" 2>/dev/null &
server=$!
for _ in $(seq 100); do grep -q '^  http://127.0.0.1:' "$work/server.out" && break; sleep 0.1; done
address=$(grep -o -m1 'http://127.0.0.1:[0-9]*/' "$work/server.out" || true)
served=$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())' \
    "$address" 2>&1 || true)
kill "$server"
wait "$server" || true
[[ $served == *'<canvas id="screen"'* ]] ||
    fail "the packaged server does not serve the page at $address: ${served:0:200}"
grep -qF "Souřadnice from $site, for the pupils at:" "$work/server.out" ||
    fail "the packaged server does not serve the packaged site: $(head -1 "$work/server.out")"
