/*
 * Converts whole UTF-8 texts to code points or code page 852 bytes, one character at a time,
 * giving up at the first that fails.
 */
#include "core/cp852.h"

#include <stdexcept>

namespace souradnice {

std::optional<std::u32string> decode_utf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto decoded = decode_utf8_at(utf8, i);
        if (!decoded) return std::nullopt;
        out.push_back(decoded->c);
        i += decoded->length;
    }
    return out;
}

std::optional<std::string> utf8_to_cp852(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto decoded = decode_utf8_at(utf8, i);
        if (!decoded) return std::nullopt;
        // Control characters have no form here, so even a newline makes the whole result nullopt.
        const auto b = unicode_to_cp852(decoded->c);
        if (!b) return std::nullopt;
        out.push_back(static_cast<char>(*b));
        // Steps by the UTF-8 length, not by the byte written: "Á" moves i by 2 but adds only 0xB5.
        i += decoded->length;
    }
    return out;
}

std::string cp852(std::string_view utf8) {
    auto bytes = utf8_to_cp852(utf8);
    if (!bytes) throw std::invalid_argument("text has no code page 852 form");
    return *bytes;
}

}  // namespace souradnice
