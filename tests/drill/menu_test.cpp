#include <gtest/gtest.h>

#include "drill_run.h"
#include "core/cp852.h"

namespace souradnice {
namespace {

using testing::DrillRun;
using testing::glyph_colours;

struct MenuRow {
    int row;
    int column;  // where the text starts
    Color colour;
    const char* text;  // UTF-8
};

const MenuRow menu_rows[] = {
    {1, 17, 14, "*****************************************"},
    {2, 17, 14, "* PRAVOÚHLÁ SOUSTAVA SOUŘADNIC V ROVINĚ *"},
    {3, 17, 14, "*****************************************"},
    {5, 1, 2, "Tento program procvičuje zobrazování bodů v pravoúhlé soustavě souřadnic."},
    {6, 1, 2, "Je možno pracovat ve dvou různých variantách."},
    {8, 1, 12, "ZADEJ ČÍSLO VARIANTY:"},
    {10, 6, 2, "1. DO SOUSTAVY SOUŘADNIC JSOU ZOBRAZOVÁNY BODY, JEJICHŽ SOUŘADNICE"},
    {11, 12, 2, "ŽÁK POSTUPNĚ ZADÁVÁ."},
    {13, 6, 2, "2. NA OBRAZOVKU JE ZOBRAZENO 10 BODŮ A ŽÁK URČUJE JEJICH SOUŘADNICE."},
    {14, 12, 2, "PO URČENÍ SOUŘADNIC MÁ ŽÁK MOŽNOST KONTROLY SPRÁVNOSTI."},
    {16, 6, 3, "3.  KONEC PROGRAMU !"},
};

TEST(Menu, ShowsEveryRowInItsColumnAndColourAndNothingElse) {
    const DrillRun run("");
    ASSERT_FALSE(run.ended);
    for (int row = 1; row <= 25; ++row) {
        std::string expected;
        Color colour = 0;
        for (const MenuRow& r : menu_rows) {
            if (r.row != row) continue;
            expected = std::string(static_cast<std::size_t>(r.column - 1), ' ') + cp852(r.text);
            colour = r.colour;
        }
        EXPECT_EQ(run.trimmed(row), expected) << "row " << row;
        if (colour != 0) {
            EXPECT_EQ(glyph_colours(run.screen(), row, 1, 80), std::set<Color>{colour})
                << "row " << row;
        }
    }
    // The prompt's trailing blank ends the line; the cursor waits below row 16.
    EXPECT_EQ(run.h.s.cursor, (TextCursor{17, 1}));
    EXPECT_EQ(run.h.s.foreground, 3);
    EXPECT_EQ(run.h.host.standard_output(), "");
}

TEST(Menu, IgnoresEveryOtherKeyAndSleepsInsteadOfSpinning) {
    const DrillRun first("");
    // One wait in the host, not a busy loop: the run stops at the first sleep.
    EXPECT_EQ(first.h.host.waits(), 1);
    EXPECT_GE(first.h.host.presents(), 1);

    const DrillRun ignored(
        "4a0 {Enter}{Esc}{Backspace}{Up}{Right}{F1}{Alt+A}{Ctrl+C}{Alt+Enter}{Ctrl+Break}ř");
    EXPECT_FALSE(ignored.ended);
    EXPECT_EQ(ignored.screen(), first.screen());
    EXPECT_EQ(ignored.h.s.keys.size(), 0u);
    // A key left behind a dropped one is taken without sleeping first.
    EXPECT_EQ(ignored.h.host.waits(), 1);
}

TEST(Menu, TakesTheNextKeyAsAFreshChoice) {
    const DrillRun run("4{Up}x1");
    EXPECT_EQ(run.text(1, 1, 41), cp852("* PRAVOÚHLÁ SOUSTAVA SOUŘADNIC V ROVINĚ *"));
    EXPECT_EQ(run.text(22, 1, 26), cp852("ZADEJ x-ovou souřadnici ? "));
}

TEST(Menu, KeyThreeClearsTheScreenAndEndsWithStatusZero) {
    const DrillRun run("3");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.screen(), Screen{});
    EXPECT_EQ(run.h.host.display_restores(), 1);
    EXPECT_EQ(run.h.host.standard_output(), "");
}

TEST(Menu, ComesBackPixelIdenticalFromEitherExercise) {
    const DrillRun first("");
    const char* returns[] = {
        "1{Enter}{Enter}na",          // plotting: one point, then back
        "1{Enter}{Enter}nnnnna",      // the two questions in turn, then back
        "2xn",                        // reading: one pass, then back
        "2xa xn1{Enter}{Enter}na",    // two passes, then plotting, then back
    };
    for (const char* keys : returns) {
        const DrillRun back(keys);
        EXPECT_FALSE(back.ended) << keys;
        EXPECT_EQ(back.screen(), first.screen()) << keys;
        EXPECT_EQ(back.h.s.cursor, first.h.s.cursor) << keys;
        EXPECT_EQ(back.h.s.foreground, first.h.s.foreground) << keys;
    }
    // And the menu after a return still chooses.
    EXPECT_TRUE(DrillRun("2xn3").ended);
}

}  // namespace
}  // namespace souradnice
