/*
 * Draws each layout without running an exercise and compares the set of colours found in each
 * stretch of text with the one expected. A set with a single member proves that no glyph there has
 * another colour, and an empty set that nothing is written.
 */
#include <gtest/gtest.h>

#include "drill_run.h"

namespace souradnice {
namespace {

using testing::glyph_colours;

// Every text of a bare plane in its colour: the title rows yellow, the
// plotting screen's line under them grey, numbers and names light red.
TEST(PlaneText, EachTextInItsColour) {
    const struct {
        const char* name;
        const PlaneLayout* layout;
        int title_column;
        int y_number_column;
        int y_number_width;
        int y_name_column;
    } cases[] = {
        {"plotting", &plotting_layout, 1, 38, 3, 39},
        {"reading", &reading_layout, 19, 39, 2, 40},
    };
    for (const auto& c : cases) {
        testing::Harness h;
        h.in_graphics_mode();
        DrillState state;
        CoordinatePlane::open_screen(h.s, state, *c.layout);
        CoordinatePlane::draw(h.s, *c.layout);
        const Screen& screen = h.s.screen;
        for (int row : {1, 2})
            EXPECT_EQ(glyph_colours(screen, row, c.title_column, 41), std::set<Color>{14})
                << c.name << " row " << row;
        // Stops at column 38 because the plotting layout has its light red y in column 39. The
        // reading layout has no sentence here, hence the empty set below.
        const std::set<Color> row3 = glyph_colours(screen, 3, 1, 38);
        if (c.layout == &plotting_layout) {
            EXPECT_EQ(row3, std::set<Color>{7}) << c.name;
        } else {
            EXPECT_TRUE(row3.empty()) << c.name;
        }
        for (int v = 8; v >= -8; v -= 2) {
            // The origin carries no number, so row 13 has no text to check.
            if (v == 0) continue;
            EXPECT_EQ(glyph_colours(screen, 13 - v, c.y_number_column, c.y_number_width),
                      std::set<Color>{12})
                << c.name << " y " << v;
        }
        EXPECT_EQ(glyph_colours(screen, 14, 75, 1), std::set<Color>{12}) << c.name;
        EXPECT_EQ(glyph_colours(screen, 3, c.y_name_column, 1), std::set<Color>{12}) << c.name;
    }
}

}  // namespace
}  // namespace souradnice
