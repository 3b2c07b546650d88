#!/usr/bin/env bash
# `cmake --install --prefix` into a scratch folder: each installed program
# finds its catalogues from where it stands, with no setting of ours, under
# that prefix, after the whole folder has moved, and started through a link
# from elsewhere; every language of po/ is installed, and the one-file page
# with a launcher entry that names it under this prefix.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# shellcheck source=czech.sh
source "$(dirname "$0")/czech.sh"
czech_locale "$work"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
for po in "$source_dir"/po/*.po; do
    language=$(basename "$po" .po)
    [[ -f $work/prefix/share/locale/$language/LC_MESSAGES/souradnice.mo ]] ||
        fail "the $language catalogue is not installed"
done

page=$work/prefix/share/souradnice/souradnice.html
[[ -f $page ]] || fail "the one-file page is not installed"
grep -qx "Exec=xdg-open $page" "$work/prefix/share/applications/cz.souradnice.Souradnice.Page.desktop" ||
    fail "the page's launcher entry does not open $page"

# Czech and English --help and a refusal of each program from BIN_DIR.
speaks_czech() {
    local bin=$1 where=$2
    in_czech "$bin/souradnice" --help >"$work/help" || fail "$where: souradnice --help failed"
    grep -q '^Použití: souradnice \[' "$work/help" || fail "$where: souradnice --help: $(head -1 "$work/help")"
    in_czech "$bin/souradnice-worksheet" --help >"$work/help" || fail "$where: souradnice-worksheet --help failed"
    grep -q '^Použití: souradnice-worksheet' "$work/help" ||
        fail "$where: souradnice-worksheet --help: $(head -1 "$work/help")"
    in_czech "$bin/souradnice-worksheet" --clock 08:00:00.00 --passes 51 -o "$work/x.pdf" 2>"$work/err" &&
        fail "$where: 51 passes taken"
    grep -q '^souradnice-worksheet: --passes chce číslo od 1 do 50, ne „51“$' "$work/err" ||
        fail "$where: the worksheet tool's refusal: $(cat "$work/err")"
    [[ ! -e $work/x.pdf ]] || fail "$where: a refused command wrote its PDF"
    in_english "$bin/souradnice" --help >"$work/help"
    grep -q '^Usage: souradnice \[' "$work/help" || fail "$where: English --help: $(head -1 "$work/help")"
}

speaks_czech "$work/prefix/bin" "installed under a prefix"
mv "$work/prefix" "$work/moved"
speaks_czech "$work/moved/bin" "the install moved elsewhere"
mkdir "$work/links"
ln -s "$work/moved/bin/souradnice" "$work/moved/bin/souradnice-worksheet" "$work/links/"
speaks_czech "$work/links" "started through links"
echo "install: the catalogues found under a prefix, moved and through links"
