// Code page 852 against its published mapping to Unicode (IBM's and
// Microsoft's table of the Latin-2 PC code page), written out here byte by
// byte: every byte of the upper half, both ways, and the ASCII half.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/cp852.h"

namespace souradnice {
namespace {

// Bytes 0x80..0xFF, sixteen to a row.
constexpr std::array<char32_t, 128> published_upper_half = {
    /* %Xx */ 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    /* %Xx */ 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, 0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    /* %Xx */ 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    /* %Xx */ 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    /* %Xx */ 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    /* %Xx */ 0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    /* %Xx */ 0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    /* %Xx */ 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

TEST(CodePage852, EveryUpperByteIsThePublishedCharacter) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char32_t u = published_upper_half[static_cast<std::size_t>(b - 0x80)];
        EXPECT_EQ(cp852_to_unicode(static_cast<std::uint8_t>(b)), u) << std::hex << b;
        EXPECT_EQ(unicode_to_cp852(u), std::optional<std::uint8_t>(static_cast<std::uint8_t>(b)))
            << std::hex << b;
    }
}

TEST(CodePage852, PrintableAsciiIsItselfAndControlCodesHaveNoByte) {
    for (char32_t c = 0; c < 0x80; ++c) {
        EXPECT_EQ(cp852_to_unicode(static_cast<std::uint8_t>(c)), c) << std::hex << unsigned(c);
        const bool printable = c >= 0x20 && c <= 0x7E;
        EXPECT_EQ(unicode_to_cp852(c), printable ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(c))
                                                 : std::nullopt)
            << std::hex << unsigned(c);
    }
}

TEST(CodePage852, CharactersOutsideTheCodePageHaveNoByte) {
    // Latin-1 and Latin Extended-A letters that code page 852 leaves out,
    // and characters of other scripts.
    for (char32_t c : {U'\u00A1', U'\u00C0', U'\u00E0', U'\u00F1', U'\u00FF', U'\u0100', U'\u0152',
                       U'\u20AC', U'\u0410', U'\u03B1', U'\u2594', U'\U0001F600'})
        EXPECT_EQ(unicode_to_cp852(c), std::nullopt) << std::hex << unsigned(c);
}

TEST(Cp852Literal, GivesTheBytesTheRunTimeConversionGives) {
    const std::pair<std::string_view, std::string> texts[] = {
        {"ZADEJ ČÍSLO VARIANTY: "_cp852, cp852("ZADEJ ČÍSLO VARIANTY: ")},
        {"ŽÁK POSTUPNĚ ZADÁVÁ."_cp852, cp852("ŽÁK POSTUPNĚ ZADÁVÁ.")},
        {"ZAPIŠ SI " "SOUŘADNICE"_cp852, cp852("ZAPIŠ SI SOUŘADNICE")},
    };
    for (const auto& [literal, converted] : texts) EXPECT_EQ(literal, converted);
    EXPECT_EQ("čŮ"_cp852.bytes, "\x9F\xDE");
}

}  // namespace
}  // namespace souradnice
