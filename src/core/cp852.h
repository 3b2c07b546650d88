// Code page 852, the character set of every text of the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace souradnice {

namespace cp852_detail {

// Unicode of bytes 128..255.
inline constexpr std::array<char16_t, 128> upper_half = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

}  // namespace cp852_detail

// Printable characters only: 32..126 and the 128 upper bytes.
constexpr std::optional<std::uint8_t> unicode_to_cp852(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < cp852_detail::upper_half.size(); ++i) {
        if (cp852_detail::upper_half[i] == c) return static_cast<std::uint8_t>(128 + i);
    }
    return std::nullopt;
}

constexpr char32_t cp852_to_unicode(std::uint8_t b) {
    if (b < 128) return b;
    return cp852_detail::upper_half[b - 128];
}

// Decodes UTF-8; nullopt for malformed UTF-8 or a character with no code.
std::optional<std::u32string> decode_utf8(std::string_view utf8);
std::optional<std::string> utf8_to_cp852(std::string_view utf8);

// A text built at run time from the program's own UTF-8 texts; throws
// std::invalid_argument if one has no code page 852 form.
std::string cp852(std::string_view utf8);

// One of the program's fixed texts: UTF-8 in the source, code page 852 from
// the build on, so printing it converts nothing ("VÝSLEDKY"_cp852). A
// character with no code page 852 form stops the build.
template <std::size_t N>
struct Cp852Literal {
    std::array<char, N> bytes{};
    std::size_t size = 0;

    consteval Cp852Literal(const char (&utf8)[N]) {
        const std::string_view text(utf8, N - 1);
        for (std::size_t i = 0; i < text.size();) {
            const auto decoded = decode_utf8_at(text, i);
            if (!decoded) throw "malformed UTF-8";  // not a constant: the build stops here
            const auto code = unicode_to_cp852(decoded->c);
            if (!code) throw "a character with no code page 852 form";
            bytes[size++] = static_cast<char>(*code);
            i += decoded->length;
        }
    }
};

// What the literal gives: bytes known to be code page 852, so a function
// that wants such a text cannot be handed UTF-8 by mistake.
struct Cp852View {
    std::string_view bytes;
    constexpr operator std::string_view() const { return bytes; }
};

template <Cp852Literal text>
constexpr Cp852View operator""_cp852() {
    return {{text.bytes.data(), text.size}};
}

}  // namespace souradnice
