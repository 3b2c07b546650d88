#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <string_view>

#include "core/escape.h"

namespace souradnice {
namespace {

using namespace std::string_view_literals;

TEST(EscapeControls, ShowsWhatATerminalWouldObeyAndKeepsTheRest) {
    const struct {
        std::string_view in;
        std::string_view shown;
    } cases[] = {
        {"", ""},
        {"08:15:30.25", "08:15:30.25"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"\x1b]2;HACKED\a\x1b[2J", "\\x1b]2;HACKED\\x07\\x1b[2J"},
        {"nul\0here"sv, "nul\\x00here"},
        {"\x01\x1f\x7f ~", "\\x01\\x1f\\x7f ~"},
        // Czech letters, a Windows path and an emoji stay as typed.
        {"Souřadnice Žluťoučký kůň", "Souřadnice Žluťoučký kůň"},
        {"C:\\Users\\žák\\list.pdf", "C:\\Users\\žák\\list.pdf"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xc2\xa0\xef\xbf\xbd", "\xc2\xa0\xef\xbf\xbd"},  // no-break space, U+FFFD
        // C1 controls in UTF-8: U+009B is a CSI to some terminals.
        {"\xc2\x9b" "2J \xc2\x80\xc2\x9f", "\\xc2\\x9b" "2J \\xc2\\x80\\xc2\\x9f"},
        // Bytes that are no UTF-8: a raw CSI, a cut sequence, overlong forms,
        // a surrogate, past U+10FFFF.
        {"\x9b" "2J", "\\x9b" "2J"},
        {"abc\xc5", "abc\\xc5"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xf8\x88\x80\x80\x80", "\\xf8\\x88\\x80\\x80\\x80"},
        {"\xe2\x82\n", "\\xe2\\x82\\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_controls(c.in), c.shown) << c.shown;
}

// Characters that show nothing are given as their bytes, so that a log line
// or a message reads as it was sent; their visible neighbours stay.
TEST(EscapeControls, ShowsInvisibleCharactersAsTheirBytes) {
    const struct {
        const char* in;
        const char* shown;
    } cases[] = {
        {"/a\xe2\x80\xaetxt.exe", "/a\\xe2\\x80\\xaetxt.exe"},   // U+202E right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},  // an isolate and its end
        {"\xd8\x9c", "\\xd8\\x9c"},                       // U+061C Arabic letter mark
        {"Ja\xe2\x80\x8bna", "Ja\\xe2\\x80\\x8bna"},   // U+200B zero-width space
        {"\xef\xbb\xbfx", "\\xef\\xbb\\xbfx"},         // U+FEFF byte-order mark
        {"No\xc2\xadv\xc3\xa1", "No\\xc2\\xadv\xc3\xa1"},  // U+00AD soft hyphen; á stays
        {"a\xe2\x81\xa0" "b", "a\\xe2\\x81\\xa0" "b"},       // U+2060 word joiner
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\xe2\\x80\\xa8" "b\\xe2\\x80\\xa9"},  // line, paragraph separators
        {"\xe3\x85\xa4", "\\xe3\\x85\\xa4"},           // U+3164 Hangul filler
        {"\xe1\xa0\x8e", "\\xe1\\xa0\\x8e"},           // U+180E Mongolian vowel separator
        {"\xef\xb8\x8f", "\\xef\\xb8\\x8f"},           // U+FE0F variation selector
        {"\xf3\xa0\x81\x81", "\\xf3\\xa0\\x81\\x81"},  // U+E0041 tag letter A
        {"\xf0\x9d\x85\xb3", "\\xf0\\x9d\\x85\\xb3"},  // U+1D173 musical format mark
        // Their neighbours are shown: U+2010 hyphen, U+2070 superscript zero, U+FE10, U+E1000.
        {"\xe2\x80\x90\xe2\x81\xb0\xef\xb8\x90\xf3\xa1\x80\x80", "\xe2\x80\x90\xe2\x81\xb0\xef\xb8\x90\xf3\xa1\x80\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_controls(c.in), c.shown) << c.shown;
    for (const char32_t shown : {U'a', U'\u00a0', U'\u00e1', U'\u200a', U'\u2030', U'\u2070', U'\ufffd', U'\U0001f600'})
        EXPECT_FALSE(invisible(shown)) << static_cast<unsigned>(shown);
}

TEST(EscapeControls, NoByteATerminalActsOnIsLeft) {
    // Every pair of bytes: what comes out decodes (by the C library's UTF-8)
    // to characters none of which is a control.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int lead = 0; lead < 256; ++lead)
        for (int next = 0; next < 256; ++next) {
            const std::string in{static_cast<char>(lead), static_cast<char>(next)};
            const std::string out = escape_controls(in);
            std::mbstate_t state{};
            for (std::size_t i = 0; i < out.size();) {
                wchar_t c = 0;
                const std::size_t used = std::mbrtowc(&c, out.data() + i, out.size() - i, &state);
                ASSERT_TRUE(used > 0 && used <= 4) << lead << " " << next;
                ASSERT_FALSE(c < 0x20 || (c >= 0x7f && c < 0xa0)) << lead << " " << next;
                i += used;
            }
        }
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace souradnice
