#include <gtest/gtest.h>

#include <string>

#include "drill_run.h"
#include "core/cp852.h"

namespace souradnice {
namespace {

using testing::DrillRun;
using testing::glyph_colours;

using testing::mark;
using testing::menu_question;
using testing::next_question;
using testing::x_prompt;
using testing::y_prompt;

// Row 22 with the x part in columns 1..39 and the y part from column 40.
std::string row22(const std::string& x_part, const std::string& y_part) {
    std::string row = x_part;
    if (!y_part.empty()) row += std::string(39 - x_part.size(), ' ') + y_part;
    return row;
}

int magenta_pixels(const DrillRun& run) { return run.h.count(13, 0, 0, 639, 293); }

TEST(Plotting, OnePointFromPromptsToQuestion) {
    const DrillRun run("13{Enter}-5{Enter}");
    EXPECT_EQ(run.trimmed(22), row22(x_prompt + " 3", y_prompt + " -5"));
    EXPECT_EQ(glyph_colours(run.screen(), 22, 1, 80), std::set<Color>{7});
    EXPECT_EQ(run.trimmed(23), next_question);
    EXPECT_EQ(glyph_colours(run.screen(), 23, 1, 80), std::set<Color>{2});
    EXPECT_EQ(run.text(17, 49, 7), "[ 3;-5]");
    EXPECT_EQ(run.screen().pixel(392 + 2, 245 + 2), 13);
    EXPECT_EQ(run.h.s.cursor, (TextCursor{24, 1}));
}

TEST(Plotting, XOutsideTheRangeBlanksBothRowsAndAsksAgain) {
    const struct {
        const char* x;
        bool accepted;
    } cases[] = {
        {"-11", true}, {"11", true}, {"0", true},
        {"-11.01", false}, {"11.5", false}, {"12", false}, {"-100", false},
    };
    for (const auto& c : cases) {
        // The x entry, then the next prompt; a question on row 23 must go too.
        const DrillRun run(std::string("1{Enter}{Enter}a") + c.x + "{Enter}");
        if (c.accepted) {
            EXPECT_EQ(run.trimmed(22), row22(x_prompt + " " + c.x, y_prompt + " " + mark)) << c.x;
        } else {
            EXPECT_EQ(run.trimmed(22), x_prompt + " " + mark) << c.x;
            EXPECT_EQ(run.h.s.cursor, (TextCursor{22, 27})) << c.x;
        }
        EXPECT_EQ(run.trimmed(23), "") << c.x;
    }
}

TEST(Plotting, ThePromptRowsAreBlankedTo78ColumnsOnly) {
    // An x entry padded with blanks ends in column 79 or 80 of row 22. The
    // next point's prompts blank 78 columns of each row, so its last digit
    // stays where it was.
    const struct {
        int blanks;
        const char* columns_79_80;
    } cases[] = {{52, "3 "}, {53, " 3"}};
    for (const auto& c : cases) {
        const DrillRun run("1" + std::string(static_cast<std::size_t>(c.blanks), ' ') + "3{Enter}-5{Enter}a");
        EXPECT_EQ(run.text(22, 1, 78), x_prompt + " " + mark + std::string(78 - 27, ' ')) << c.blanks;
        EXPECT_EQ(run.text(22, 79, 2), c.columns_79_80) << c.blanks;
        EXPECT_EQ(run.trimmed(23), "") << c.blanks;
        EXPECT_EQ(run.text(17, 49, 7), "[ 3;-5]") << c.blanks;
    }
}

TEST(Plotting, YOutsideTheRangeBlanksOnlyItsHalfOfRow22) {
    const struct {
        const char* y;
        bool accepted;
    } cases[] = {
        {"-8", true}, {"8", true}, {"-9", false}, {"8.001", false}, {"100", false},
    };
    for (const auto& c : cases) {
        const DrillRun run(std::string("13{Enter}") + c.y + "{Enter}");
        const int before = magenta_pixels(run);
        if (c.accepted) {
            EXPECT_EQ(run.trimmed(23), next_question) << c.y;
            EXPECT_GT(before, 0) << c.y;
        } else {
            EXPECT_EQ(run.trimmed(22), row22(x_prompt + " 3", y_prompt + " " + mark)) << c.y;
            EXPECT_EQ(run.trimmed(23), "") << c.y;
            EXPECT_EQ(before, 0) << c.y;  // nothing drawn
        }
    }
}

TEST(Plotting, PointsAtTheEndsOfTheTickRows) {
    const struct {
        const char* keys;
        int px, py;
    } cases[] = {
        {"1-11{Enter}8{Enter}", 56, 63},
        {"111{Enter}-8{Enter}", 584, 287},
        {"12.5{Enter}-1.5{Enter}", 380, 196},
    };
    for (const auto& c : cases) {
        const DrillRun run(c.keys);
        // The lower ends of both strokes; the upper ones may lie under the label.
        EXPECT_EQ(run.screen().pixel(c.px + 2, c.py + 2), 13) << c.keys;
        EXPECT_EQ(run.screen().pixel(c.px - 2, c.py + 2), 13) << c.keys;
        EXPECT_EQ(run.screen().pixel(c.px, c.py), 7) << c.keys;
    }
    EXPECT_EQ(DrillRun("12.5{Enter}-1.5{Enter}").text(14, 48, 11), "[ 2.5;-1.5]");
}

TEST(Plotting, EnterTwicePlotsTheOrigin) {
    const DrillRun run("1{Enter}{Enter}");
    EXPECT_EQ(run.text(12, 40, 7), "[ 0; 0]");
    EXPECT_EQ(run.screen().pixel(320, 175), 13);
    EXPECT_EQ(run.trimmed(22), row22(x_prompt, y_prompt));
}

TEST(Plotting, ARefusedEntryScrollsOnlyTheRowsBelowItsPrompt) {
    const DrillRun asked("1");
    const DrillRun refused("1abc{Enter}");
    // The plane stays where it was drawn: the x axis on pixel row 175, every
    // pixel above row 22 as before the entry.
    EXPECT_EQ(refused.screen().pixel(100, 175), 12);
    for (int y = 0; y <= 293; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(refused.screen().pixel(x, y), asked.screen().pixel(x, y));
    // Row 22 keeps the prompt and the refused entry; the message and the new
    // "? " are below it.
    EXPECT_EQ(refused.trimmed(22), x_prompt + " abc");
    EXPECT_EQ(refused.trimmed(23), "Redo from start");
    EXPECT_EQ(refused.trimmed(24), "? " + mark);

    // The point is drawn at the pixels of the fixed origin, and the prompts
    // go on on row 22 as if x had been taken first time.
    const DrillRun after("1abc{Enter}3{Enter}-5{Enter}");
    EXPECT_EQ(after.screen().pixel(392 + 2, 245 + 2), 13);
    EXPECT_EQ(after.screen().pixel(392, 245), 7);
    EXPECT_EQ(after.text(17, 49, 7), "[ 3;-5]");
    EXPECT_EQ(after.trimmed(22), row22(x_prompt + " 3", y_prompt + " -5"));
    EXPECT_EQ(after.trimmed(23), next_question);
}

TEST(Plotting, QuestionsTakeOnlyAOrNInEitherCase) {
    const DrillRun asked("1{Enter}{Enter}");
    // Nothing at all is written while ignored keys come in.
    const DrillRun ignored("1{Enter}{Enter}YJ5{Enter}{Esc}{Up}{F1}{Ctrl+Break}");
    EXPECT_EQ(ignored.screen(), asked.screen());
    EXPECT_EQ(ignored.h.s.cursor, asked.h.s.cursor);

    const struct {
        const char* answers;
        const char* row23;  // UTF-8
    } cases[] = {
        {"n", "NÁVRAT DO MENU? A/N"},
        {"N", "NÁVRAT DO MENU? A/N"},
        {"nn", "ZADÁVAT  SOUŘADNICE DALŠÍHO BODU? A/N"},
        {"NnNnN", "NÁVRAT DO MENU? A/N"},
        {"a", ""},
        {"nnA", ""},
    };
    for (const auto& c : cases) {
        const DrillRun run(std::string("1{Enter}{Enter}") + c.answers);
        EXPECT_EQ(run.trimmed(23), cp852(c.row23)) << c.answers;
    }
}

TEST(Plotting, MorePointsPileUpOnTheSamePlane) {
    const DrillRun run("13{Enter}-5{Enter}a-4{Enter}2{Enter}a3{Enter}-5{Enter}");
    EXPECT_EQ(run.text(17, 49, 7), "[ 3;-5]");
    EXPECT_EQ(run.text(10, 28, 7), "[-4; 2]");
    EXPECT_EQ(run.screen().pixel(224 + 2, 147 + 2), 13);
    EXPECT_EQ(run.screen().pixel(392 + 2, 245 + 2), 13);
    // The plane itself is untouched away from the markers.
    EXPECT_EQ(run.text(14, 63, 3), " 8 ");
}

TEST(Plotting, CtrlCWhileTypingEndsTheProgram) {
    const DrillRun run("112{Ctrl+C}");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace souradnice
