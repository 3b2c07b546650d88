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
