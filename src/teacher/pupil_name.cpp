#include "teacher/pupil_name.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

#include <cstdio>

namespace souradnice::teacher {
namespace {

constexpr int most_characters = 40;

// Seen as nothing, or as something else than it is: controls, format
// characters (zero-width spaces and joiners, the soft hyphen, the BOM, word
// joiners, direction marks and overrides), what Unicode lets a font ignore,
// and code points with no character or of private use.
bool invisible(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

std::string code_point(UChar32 c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

CheckedName check_pupil_name(std::string_view typed) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString read = icu::UnicodeString::fromUTF8(icu::StringPiece(typed.data(), static_cast<int32_t>(typed.size())));
    // fromUTF8 puts U+FFFD for bytes that are not UTF-8; one typed is refused too.
    if (read.indexOf(static_cast<UChar32>(0xFFFD)) >= 0)
        return {{}, "Jméno obsahuje znak, který nejde přečíst: napiš ho znovu."};
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return {{}, "Jméno teď nejde ověřit: zkus to znovu."};
    const icu::UnicodeString normal = nfc->normalize(read, status);
    if (U_FAILURE(status)) return {{}, "Jméno teď nejde ověřit: zkus to znovu."};

    icu::UnicodeString kept;
    UScriptCode script = USCRIPT_INVALID_CODE;
    int characters = 0;
    bool space = false;
    for (int32_t at = 0; at < normal.length(); at = normal.moveIndex32(at, 1)) {
        const UChar32 c = normal.char32At(at);
        if (u_charType(c) == U_SPACE_SEPARATOR) {  // every kind of space is one plain space
            space = !kept.isEmpty();
            continue;
        }
        if (invisible(c))
            return {{}, "Jméno obsahuje neviditelný znak (" + code_point(c) + "): napiš ho znovu, jen písmeny."};
        const UScriptCode own = uscript_getScript(c, &status);
        if (U_FAILURE(status)) return {{}, "Jméno teď nejde ověřit: zkus to znovu."};
        if (own != USCRIPT_COMMON && own != USCRIPT_INHERITED) {
            if (script != USCRIPT_INVALID_CODE && own != script)
                return {{}, "Jméno míchá písmena různých abeced (" + std::string(uscript_getName(script)) + ", " +
                                uscript_getName(own) + "): napiš ho znovu jedním písmem, česky latinkou."};
            script = own;
        }
        if (space) {
            kept.append(static_cast<UChar32>(' '));
            ++characters;
            space = false;
        }
        kept.append(c);
        ++characters;
    }
    if (characters == 0) return {{}, "Napiš své jméno."};
    if (characters > most_characters) return {{}, "Jméno je delší než 40 znaků: zkrať ho."};
    std::string name;
    kept.toUTF8String(name);
    return {name, {}};
}

std::string name_key(std::string_view name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    std::string key;
    text.foldCase().toUTF8String(key);
    return key;
}

}  // namespace souradnice::teacher
