#include <gtest/gtest.h>

#include <string>

#include "drill_run.h"
#include "core/cp852.h"

namespace souradnice {
namespace {

using testing::DrillRun;

TEST(PlottingSession, ThePlaneStartsFromAClearedScreen) {
    // Away from the header, the axes and their numbers the plane is empty,
    // so nothing of the menu may be left in rows 4..12 and 15..21 beside
    // the y axis column band (columns 38..42).
    const DrillRun run("1");
    for (const auto& [y0, y1] : {std::pair{42, 167}, std::pair{196, 293}}) {
        EXPECT_EQ(run.h.count(0, 0, y0, 295, y1), 296 * (y1 - y0 + 1)) << y0;
        EXPECT_EQ(run.h.count(0, 336, y0, 639, y1), 304 * (y1 - y0 + 1)) << y0;
    }
    // The menu's title stood at columns 17..57 of row 1; only 1..41 hold the
    // variant's title now.
    EXPECT_EQ(run.trimmed(1), cp852("* PRAVOÚHLÁ SOUSTAVA SOUŘADNIC V ROVINĚ *"));
}

TEST(PlottingSession, TheSamePointTwiceLeavesTheSameScreen) {
    const DrillRun once("13{Enter}-5{Enter}");
    const DrillRun twice("13{Enter}-5{Enter}a3{Enter}-5{Enter}");
    EXPECT_EQ(twice.screen(), once.screen());
    EXPECT_EQ(twice.h.s.cursor, once.h.s.cursor);
}

TEST(PlottingSession, NoToBothQuestionsGoesRoundWithoutATrace) {
    // Each question blanks row 23 first; going round leaves nothing behind.
    const DrillRun next("1{Enter}{Enter}");
    const DrillRun menu("1{Enter}{Enter}n");
    EXPECT_NE(menu.screen(), next.screen());
    for (const char* keys : {"nn", "nnnn", "nNnNnN"}) {
        EXPECT_EQ(DrillRun(std::string("1{Enter}{Enter}") + keys).screen(), next.screen()) << keys;
    }
    for (const char* keys : {"nnn", "NnNnN"}) {
        EXPECT_EQ(DrillRun(std::string("1{Enter}{Enter}") + keys).screen(), menu.screen()) << keys;
    }
}

TEST(PlottingSession, EveryRoundWritesItsPromptsInGrey) {
    // After a question in green and a label in magenta, the next point's
    // prompts and echo are grey again.
    const DrillRun run("13{Enter}-5{Enter}a4{Enter}2{Enter}");
    EXPECT_EQ(run.text(22, 1, 27), cp852("ZADEJ x-ovou souřadnici ? 4"));
    EXPECT_EQ(run.text(22, 40, 28), cp852("ZADEJ y-ovou souřadnici ? 2 "));
    EXPECT_EQ(testing::glyph_colours(run.screen(), 22, 1, 80), std::set<Color>{7});
}

TEST(PlottingSession, ARefusedYIsBlankedFromColumn40To78Only) {
    // Leading blanks are skipped, so these read as -9; the echo starts in
    // column 66 and its "9" lands in column 78 or 79.
    const struct {
        const char* entry;
        char column_79;
    } cases[] = {
        {"           -9", ' '},
        {"            -9", '9'},
    };
    for (const auto& c : cases) {
        const DrillRun run(std::string("13{Enter}") + c.entry + "{Enter}");
        const std::string y_prompt = cp852("ZADEJ y-ovou souřadnici ? ");
        EXPECT_EQ(run.text(22, 1, 27), cp852("ZADEJ x-ovou souřadnici ? 3")) << c.entry;
        // The prompt again, the editor's mark at 66, blanks up to 78.
        EXPECT_EQ(run.text(22, 40, 27), y_prompt + "\xDB") << c.entry;
        EXPECT_EQ(run.text(22, 67, 12), std::string(12, ' ')) << c.entry;
        EXPECT_EQ(cell_char(run.screen(), 22, 79), c.column_79) << c.entry;
    }
}

TEST(PlottingSession, BreakAtEitherPromptEndsTheProgram) {
    const struct {
        const char* keys;
        int column;  // where the entry began
        const char* shown;
    } cases[] = {
        {"112{Ctrl+C}", 27, "12*Break*"},
        {"112{Ctrl+Break}", 27, "12*Break*"},
        {"13{Enter}-5{Ctrl+C}", 66, "-5*Break*"},
        {"13{Enter}-5{Ctrl+Break}", 66, "-5*Break*"},
    };
    for (const auto& c : cases) {
        const DrillRun run(c.keys);
        EXPECT_TRUE(run.ended) << c.keys;
        EXPECT_EQ(run.status, 0) << c.keys;
        EXPECT_EQ(run.text(22, c.column, 9), c.shown) << c.keys;
        EXPECT_EQ(run.h.host.standard_output(), "") << c.keys;
    }
}

}  // namespace
}  // namespace souradnice
