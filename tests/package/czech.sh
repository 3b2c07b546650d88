# Sourced by the package tests: a program run as on a computer set up in
# Czech, with nothing of ours in its environment.
#
#   czech_locale SCRATCH_DIR    makes cs_CZ.UTF-8 available (once)
#   in_czech PROGRAM ARGS...    runs it with LANG=cs_CZ.UTF-8 and no other setting
#   in_english PROGRAM ARGS...  the same with LANG=C.UTF-8

# The system's cs_CZ.UTF-8, or the same locale compiled from the locales
# package's definitions into the scratch folder (LOCPATH), where the machine
# has generated no Czech locale.
czech_locale() {
    locale_path=
    if ! locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8'; then
        locale_path=$1/locales
        mkdir -p "$locale_path"
        localedef -i cs_CZ -f UTF-8 "$locale_path/cs_CZ.UTF-8" >"$1/localedef.log" 2>&1 ||
            fail "cannot make the Czech locale: $(cat "$1/localedef.log")"
    fi
}

# The sanitizers' own settings (a sanitized build's tests) pass through.
sanitizer_settings() {
    local name
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [[ -n ${!name:-} ]] && printf '%s=%s\n' "$name" "${!name}"
    done
    return 0
}

in_czech() {
    local settings
    mapfile -t settings < <(sanitizer_settings)
    env -i PATH="$PATH" "${settings[@]}" ${locale_path:+LOCPATH="$locale_path"} LANG=cs_CZ.UTF-8 "$@"
}

in_english() {
    local settings
    mapfile -t settings < <(sanitizer_settings)
    env -i PATH="$PATH" "${settings[@]}" LANG=C.UTF-8 "$@"
}
