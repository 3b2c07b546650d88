#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/utf8.h"

namespace souradnice {
namespace {

// Each edge of well-formed UTF-8, on both sides: the shortest form of each
// length, surrogates, the end of Unicode, cut and stray bytes.
TEST(Utf8, DecodesWellFormedSequencesAndRefusesEveryOtherAtItsEdges) {
    const struct {
        std::string bytes;
        std::optional<char32_t> c;  // nullopt: refused
    } cases[] = {
        {"A", U'A'},
        {"\x7f", U'\x7f'},
        {"\xc2\x80", U'\x80'},
        {"\xc1\xbf", std::nullopt},  // U+7F in two bytes
        {"\xc5\x99", U'ř'},
        {"\xdf\xbf", U'\x7ff'},
        {"\xe0\x9f\xbf", std::nullopt},  // U+7FF in three bytes
        {"\xe0\xa0\x80", U'\x800'},
        {"\xed\x9f\xbf", U'\xd7ff'},
        {"\xed\xa0\x80", std::nullopt},  // a surrogate
        {"\xed\xbf\xbf", std::nullopt},
        {"\xee\x80\x80", U'\xe000'},
        {"\xf0\x8f\xbf\xbf", std::nullopt},  // U+FFFF in four bytes
        {"\xf0\x90\x80\x80", U'\x10000'},
        {"\xf4\x8f\xbf\xbf", U'\x10ffff'},
        {"\xf4\x90\x80\x80", std::nullopt},  // past U+10FFFF
        {"\xf5\x80\x80\x80", std::nullopt},
        {"\xf8\x88\x80\x80\x80", std::nullopt},
        {"\x80", std::nullopt},          // a continuation byte alone
        {"\xc5", std::nullopt},          // cut short
        {"\xe2\x82", std::nullopt},
        {"\xc5\x41", std::nullopt},      // no continuation byte
        {"\xe2\x82\xc2", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decoded = decode_utf8_at(c.bytes, 0);
        ASSERT_EQ(decoded.has_value(), c.c.has_value()) << testing::PrintToString(c.bytes);
        if (!decoded) continue;
        EXPECT_EQ(decoded->c, *c.c) << testing::PrintToString(c.bytes);
        EXPECT_EQ(decoded->length, c.bytes.size()) << testing::PrintToString(c.bytes);
    }
    // From the middle of a text, taking only the character there.
    const auto second = decode_utf8_at("a\xc5\x99z", 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->c, U'ř');
    EXPECT_EQ(second->length, 2u);
}

}  // namespace
}  // namespace souradnice
