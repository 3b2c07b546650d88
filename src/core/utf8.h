// UTF-8 read one character at a time: the one decoder behind code page 852's
// conversions, the escaping of messages and the check of pupils' names.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace souradnice {

struct Decoded {
    char32_t c;
    std::size_t length;  // bytes of UTF-8 taken
};

// The character that starts at utf8[i] (i < utf8.size()); nullopt for a byte
// sequence that is no well-formed UTF-8: a stray or missing continuation
// byte, an overlong form, a surrogate or a value beyond U+10FFFF.
constexpr std::optional<Decoded> decode_utf8_at(std::string_view utf8, std::size_t i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t extra;
    char32_t c;
    if (lead < 0x80) { extra = 0; c = lead; }
    else if ((lead & 0xE0) == 0xC0) { extra = 1; c = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07; }
    else return std::nullopt;
    if (utf8.size() - i <= extra) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto cont = static_cast<unsigned char>(utf8[i + k]);
        if ((cont & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (cont & 0x3F);
    }
    constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    return Decoded{c, extra + 1};
}

}  // namespace souradnice
