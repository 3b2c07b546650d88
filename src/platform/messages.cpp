/*
 * Finds the user's language and translates the program's messages, in one of two ways fixed when
 * compiling. Where gettext is available, Messages::start looks for the folder holding the
 * catalogues and binds the text domain to it, and translate asks dgettext. Otherwise start picks a
 * built-in catalogue from the environment, or from the Windows language, and translate searches
 * its .mo bytes through look_up. A message without a translation comes back unchanged, so start
 * must run first but need not find anything.
 */
#include "platform/messages.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#if __has_include(<libintl.h>) && !defined(__EMSCRIPTEN__)
#include <libintl.h>
#define SOURADNICE_GETTEXT 1
#endif
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

// Set by the build: the text domain, the languages of po/, where the
// catalogues go under the configured prefix and that folder relative to
// the programs' one.
#ifndef SOURADNICE_TEXT_DOMAIN
#define SOURADNICE_TEXT_DOMAIN "souradnice"
#endif
#ifndef SOURADNICE_LANGUAGES
#define SOURADNICE_LANGUAGES ""
#endif
#ifndef SOURADNICE_LOCALEDIR
#define SOURADNICE_LOCALEDIR "/usr/local/share/locale"
#endif
#ifndef SOURADNICE_LOCALEDIR_FROM_BINDIR
#define SOURADNICE_LOCALEDIR_FROM_BINDIR "../share/locale"
#endif

namespace souradnice {

namespace {

// Cuts off country, character set and variant: "cs_CZ.UTF-8" becomes "cs". A name with none of
// these marks is kept whole, since substr accepts npos as its length.
std::string_view language_part(std::string_view name) {
    return name.substr(0, name.find_first_of("_.@"));
}

std::optional<std::size_t> find_language(std::string_view name,
                                         std::span<const std::string_view> languages) {
    // Only the wanted name is shortened, so the entries of languages must be bare codes; "cs_CZ"
    // in that list would never match.
    const std::string_view wanted = language_part(name);
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (!wanted.empty() && languages[i] == wanted) return i;
    return std::nullopt;
}

// Splits at the commas and skips empty entries: "cs,,de" gives "cs" and "de". The views point into
// a string literal and stay valid for the whole run.
[[maybe_unused]] std::vector<std::string_view> configured_languages() {
    std::vector<std::string_view> languages;
    std::string_view list = SOURADNICE_LANGUAGES;
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (comma != 0) languages.push_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return languages;
}

// An unset variable and an empty one look the same to the caller, which lets start fall through to
// the next.
[[maybe_unused]] std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Reads four bytes without a range check, so the caller must know that at + 4 is within bytes. In
// little-endian order the last byte is taken first: de 12 04 95 gives 0x950412de.
std::uint32_t word_at(std::span<const unsigned char> bytes, std::size_t at,
                                       bool big_endian) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = bytes[at + (big_endian ? i : 3 - i)];
        value = value << 8 | byte;
    }
    return value;
}

}  // namespace

#ifdef SOURADNICE_GETTEXT
namespace {

std::filesystem::path own_path(const char* program) {
    std::error_code error;
    // The real file behind any link to it: its catalogues are beside it.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return path;
    // Reached where /proc is missing. absolute puts the current folder before a relative name and
    // does not search PATH.
    auto path_from_argument = std::filesystem::absolute(program ? program : "", error);
    return error ? std::filesystem::path() : path_from_argument;
}

}  // namespace

// The order matters, as start takes the first folder with a catalogue. For /opt/x/bin/program and
// the default settings these are /opt/x/share/locale, /opt/x/locale, /opt/x/bin/locale and
// /usr/local/share/locale.
std::vector<std::filesystem::path> catalogue_folders(const std::filesystem::path& program) {
    const std::filesystem::path dir = program.parent_path();
    return {
        (dir / SOURADNICE_LOCALEDIR_FROM_BINDIR).lexically_normal(),
        (dir / ".." / "locale").lexically_normal(),
        dir / "locale",
        std::filesystem::path(SOURADNICE_LOCALEDIR),
    };
}

#endif

std::optional<std::size_t> choose_language(std::string_view preferred, std::string_view locale,
                                           std::span<const std::string_view> languages) {
    // These two ask for untranslated messages and win over the preferred list, as they do in
    // gettext.
    if (locale == "C" || locale == "POSIX") return std::nullopt;
    // Takes the first entry that has a catalogue: with "sk:cs" preferred, a German locale and the
    // languages de and cs, the answer is index 1, cs.
    while (!preferred.empty()) {
        const auto colon = preferred.find(':');
        if (auto found = find_language(preferred.substr(0, colon), languages)) return found;
        preferred = colon == std::string_view::npos ? std::string_view() : preferred.substr(colon + 1);
    }
    return find_language(locale, languages);
}

std::optional<std::string_view> look_up(std::span<const unsigned char> mo, std::string_view message) {
    // Header: magic, revision, count, offset of the originals' table, offset
    // of the translations' table; each table entry a length and an offset.
    constexpr std::uint32_t magic = 0x950412de;
    if (mo.size() < 20) return std::nullopt;
    // The file may be in either byte order; the order in which its first word reads as magic
    // serves for all the others.
    const bool big_endian = word_at(mo, 0, true) == magic;
    if (!big_endian && word_at(mo, 0, false) != magic) return std::nullopt;
    const std::uint32_t count = word_at(mo, 8, big_endian);
    const std::uint64_t originals = word_at(mo, 12, big_endian);
    const std::uint64_t translations = word_at(mo, 16, big_endian);
    auto entry = [&](std::uint64_t table, std::uint32_t i) -> std::optional<std::string_view> {
        // Worked out in 64 bits, so that large numbers in a damaged file cannot wrap round and
        // pass the range checks.
        const std::uint64_t at = table + 8 * std::uint64_t{i};
        if (at + 8 > mo.size()) return std::nullopt;
        const std::uint64_t length = word_at(mo, at, big_endian);
        const std::uint64_t offset = word_at(mo, at + 4, big_endian);
        // Each text ends with a NUL, which a caller may rely on.
        if (offset + length >= mo.size() || mo[offset + length] != 0) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(mo.data() + offset), length);
    };
    // The originals are sorted (msgfmt writes them so): a binary search.
    std::uint32_t low = 0, high = count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const auto original = entry(originals, middle);
        if (!original) return std::nullopt;
        // The entry for the empty text holds the catalogue's header, not a translation, so it is
        // never handed out.
        if (*original == message) return message.empty() ? std::nullopt : entry(translations, middle);
        // string_view compares bytes as unsigned, which agrees with msgfmt's order for non-ASCII
        // texts too.
        if (*original < message) low = middle + 1;
        else high = middle;
    }
    return std::nullopt;
}

// Fills the marks from left to right. Marks beyond the last value stay as written, so "%s of %s"
// with only "3" gives "3 of %s"; spare values are ignored. A "%s" inside a value is not filled,
// since the search goes on in message alone.
std::string fill(std::string_view message, std::initializer_list<std::string_view> values) {
    std::string text;
    auto value = values.begin();
    for (std::size_t at = 0; at < message.size();) {
        const auto mark = message.find("%s", at);
        if (mark == std::string_view::npos || value == values.end()) {
            text += message.substr(at);
            break;
        }
        text.append(message.substr(at, mark - at)).append(*value++);
        at = mark + 2;
    }
    return text;
}

Messages Messages::start(const char* program, std::span<const BuiltInCatalogue> built_in) {
    Messages messages;
#ifdef SOURADNICE_GETTEXT
    // Only the messages follow the user's locale: numbers typed in the drill
    // are read with a decimal point whatever the language.
    std::setlocale(LC_MESSAGES, "");
    (void)built_in;
    const auto languages = configured_languages();
    // Stays in force when no candidate holds a catalogue.
    std::string folder = SOURADNICE_LOCALEDIR;
    for (const auto& candidate : catalogue_folders(own_path(program))) {
        bool found = false;
        for (const auto language : languages) {
            std::error_code error;
            const auto mo = candidate / std::string(language) / "LC_MESSAGES" /
                            (std::string(SOURADNICE_TEXT_DOMAIN) + ".mo");
            found = found || std::filesystem::is_regular_file(mo, error);
        }
        if (found) {
            folder = candidate.string();
            break;
        }
    }
    bindtextdomain(SOURADNICE_TEXT_DOMAIN, folder.c_str());
    // The texts come as UTF-8 whatever character set the user's locale names.
    bind_textdomain_codeset(SOURADNICE_TEXT_DOMAIN, "UTF-8");
    textdomain(SOURADNICE_TEXT_DOMAIN);
    messages.gettext_ = true;
#else
    (void)program;
    // The usual order of precedence: LC_ALL, then LC_MESSAGES, then LANG.
    std::string_view locale = environment("LC_ALL");
    if (locale.empty()) locale = environment("LC_MESSAGES");
    if (locale.empty()) locale = environment("LANG");
#ifdef _WIN32
    // The language of the user's Windows: "cs-CZ" names Czech as "cs_CZ" does.
    std::string system_locale;
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (locale.empty() && LCIDToLocaleName(GetUserDefaultUILanguage(), name, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
        // The hyphen must become an underscore because language_part does not cut at a hyphen:
        // "cs-CZ" would be looked for whole.
        for (const wchar_t* c = name; *c; ++c) system_locale += *c == L'-' ? '_' : static_cast<char>(*c);
        // locale only views system_locale, which is therefore declared outside this block.
        locale = system_locale;
    }
#endif
    // Filled in the order of built_in, so that the index chosen below fits both.
    std::vector<std::string_view> languages;
    for (const auto& catalogue : built_in) languages.push_back(catalogue.language);
    if (const auto chosen = choose_language(environment("LANGUAGE"), locale, languages))
        messages.catalogue_ = built_in[*chosen].mo;
#endif
    return messages;
}

const char* Messages::translate(const char* message) const {
#ifdef SOURADNICE_GETTEXT
    if (gettext_) return dgettext(SOURADNICE_TEXT_DOMAIN, message);
#endif
    // A translation in the built-in catalogue ends with the NUL the .mo file keeps after it.
    if (const auto text = look_up(catalogue_, message)) return text->data();
    // The caller's own pointer, valid only as long as the caller keeps the text.
    return message;
}

}  // namespace souradnice
