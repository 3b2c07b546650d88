// Code page 852, the character set of every text of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace souradnice {

// Printable characters only: 32..126 and the 128 upper bytes.
std::optional<std::uint8_t> unicode_to_cp852(char32_t c);
char32_t cp852_to_unicode(std::uint8_t b);

// Decodes UTF-8; nullopt for malformed UTF-8 or a character with no code.
std::optional<std::u32string> decode_utf8(std::string_view utf8);
std::optional<std::string> utf8_to_cp852(std::string_view utf8);

// For the program's own fixed texts, written in UTF-8 in the source.
std::string cp852(std::string_view utf8);

}  // namespace souradnice
