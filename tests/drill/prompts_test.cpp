/*
 * Checks clear_prompt_line and YesNoPrompt::ask directly on a Harness, without running a whole
 * drill. Both tests first fill rows 22 and 23 with X, so a cell blanked too far, missed or
 * scrolled shows up in the row text.
 */
#include <gtest/gtest.h>

#include <string>

#include "drill_run.h"
#include "core/cp852.h"

namespace souradnice {
namespace {

using testing::Harness;

// Rows 22 and 23 full of text, as far as column 80.
void fill_prompt_rows(Harness& h) {
    h.in_graphics_mode();
    for (std::int16_t row : {22, 23}) {
        locate(h.s, row, 1);
        print_text(h.s, std::string(80, 'X'));
    }
}

TEST(PromptLine, BlanksOnlyItsWidth) {
    const struct {
        std::int16_t row, width;
    } cases[] = {{22, 78}, {23, 78}, {23, 79}};
    for (const auto& c : cases) {
        Harness h;
        fill_prompt_rows(h);
        clear_prompt_line(h.s, c.row, c.width);
        const std::string row = row_text(h.s.screen, c.row);
        // With width 78 the X in columns 79 and 80 must survive; with 79 only the one in column 80
        // does.
        EXPECT_EQ(row, std::string(static_cast<std::size_t>(c.width), ' ') +
                           std::string(static_cast<std::size_t>(80 - c.width), 'X'));
        EXPECT_EQ(h.s.cursor, (TextCursor{static_cast<std::int16_t>(c.row + 1), 1}));
        // The other prompt row is untouched and nothing scrolled.
        const std::int16_t other = c.row == 22 ? 23 : 22;
        EXPECT_EQ(row_text(h.s.screen, other), std::string(80, 'X'));
    }
}

TEST(YesNo, AnswersWithAOrNInEitherCaseAndKeepsTheKeyAsRead) {
    const struct {
        const char* keys;
        bool yes;
        const char* key;
    } cases[] = {
        {"a", true, "a"}, {"A", true, "A"}, {"n", false, "n"}, {"N", false, "N"},
        {"yj1{Enter}{Esc}{Up}n", false, "n"}, {"{Alt+A}{Ctrl+A}a", true, "a"},
    };
    for (const auto& c : cases) {
        Harness h;
        fill_prompt_rows(h);
        // The keys are queued before the question is asked, so the answer must already be among
        // them. In the fifth case six keys are passed over before n decides.
        h.type(parse_key_script(c.keys).keys);
        DrillState state;
        const std::string question = cp852("NÁVRAT DO MENU? A/N");
        EXPECT_EQ(YesNoPrompt::ask(h.s, state, Place::menu_question, question, 2, 78), c.yes) << c.keys;
        EXPECT_EQ(state.choice_key, c.key) << c.keys;
        EXPECT_EQ(state.waiting.place, Place::menu_question) << c.keys;
        EXPECT_EQ(state.waiting.cell, (TextCursor{24, 1})) << c.keys;
        // In cp852 each letter is one byte, so size() counts columns: 19 for the question, 59
        // blanks up to column 78, then the two X beyond the width.
        EXPECT_EQ(row_text(h.s.screen, 23), question + std::string(78 - question.size(), ' ') + "XX");
        EXPECT_EQ(testing::glyph_colours(h.s.screen, 23, 1, 19), std::set<Color>{2});
        EXPECT_EQ(h.s.cursor, (TextCursor{24, 1}));
        // Ignored keys must be consumed too, not left for the next prompt.
        EXPECT_TRUE(h.s.keys.empty()) << c.keys;
    }
}

}  // namespace
}  // namespace souradnice
