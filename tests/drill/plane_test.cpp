/*
 * Checks the bare coordinate plane pixel by pixel and cell by cell, for the plotting and the
 * reading layout. PlaneScreen draws one layout into a harness of its own, and the first three
 * tests loop over the table from layouts(), which spells out the expected positions as plain
 * numbers instead of reading them from the layout under test. Only the row 22 test goes through
 * DrillRun with a key script, since it looks at the axis after an exercise has started. The
 * mapping test needs no screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drill_run.h"
#include "core/cp852.h"

namespace souradnice {
namespace {

using testing::DrillRun;
using testing::glyph_colours;
using testing::Harness;

// A plane on its own, as open_screen and draw leave it.
struct PlaneScreen {
    // Harness and drill state live as long as the plane, so a test can still read the foreground
    // and title_column after drawing.
    Harness h;
    DrillState state;
    explicit PlaneScreen(const PlaneLayout& layout) {
        h.in_graphics_mode();
        CoordinatePlane::open_screen(h.s, state, layout);
        CoordinatePlane::draw(h.s, layout);
    }
    Color at(int x, int y) const { return h.s.screen.pixel(x, y); }
};

// The columns hang together through the origin: with 24 pixels per x unit the first tick is at 320
// - 11 * 24 = 56 for plotting and 324 - 264 = 60 for reading.
struct LayoutCase {
    const char* name;
    // The tick test also compares this pointer with &plotting_layout to pick the layout whose
    // ticks are cut, so it must point at the global itself, not at a copy.
    const PlaneLayout* layout;
    int origin_x;
    int first_tick;  // pixel column of the tick at x = -11
    int axis_left;
    int axis_top;
    int y_name_column;
    // Axis numbers as written, with their columns: row 14 for x, row 13 - v for y.
    std::vector<std::pair<int, std::string>> x_numbers;
    // The int is a text row here, not a column: 13 - 8 = 5 for y = 8 and 13 + 8 = 21 for y = -8.
    std::vector<std::pair<int, std::string>> y_numbers;  // column, text; v = 8, 6, ..., -8
    int y_number_column;
};

const std::vector<LayoutCase>& layouts() {
    // The blanks inside the strings count. Plotting numbers end in one and reading numbers do not,
    // which is why only the former reach over the ticks of the y axis.
    static const std::vector<LayoutCase> cases = {
        {"plotting", &plotting_layout, 320, 56, 40, 36, 39,
         {{9, "-10 "}, {15, "-8 "}, {21, "-6 "}, {27, "-4 "}, {33, "-2 "},
          {45, " 2 "}, {51, " 4 "}, {57, " 6 "}, {63, " 8 "}, {69, " 10 "}},
         {{5, " 8 "}, {7, " 6 "}, {9, " 4 "}, {11, " 2 "},
          {15, "-2 "}, {17, "-4 "}, {19, "-6 "}, {21, "-8 "}},
         38},
        {"reading", &reading_layout, 324, 60, 44, 35, 40,
         {{10, "-10"}, {16, "-8"}, {22, "-6"}, {28, "-4"}, {34, "-2"},
          {46, " 2"}, {52, " 4"}, {58, " 6"}, {64, " 8"}, {70, " 10"}},
         {{5, " 8"}, {7, " 6"}, {9, " 4"}, {11, " 2"},
          {15, "-2"}, {17, "-4"}, {19, "-6"}, {21, "-8"}},
         39},
    };
    return cases;
}

TEST(Plane, XAxisAndItsTwentyThreeTicks) {
    for (const LayoutCase& c : layouts()) {
        const PlaneScreen p(*c.layout);
        for (int x = 0; x < Screen::width; ++x) {
            // Both axes are centred on pixel 320, spanning 40..600 and 44..596, although the
            // reading origin is at 324.
            const bool on_axis = x >= c.axis_left && x <= 640 - c.axis_left;
            // 22 steps of 24 pixels give 23 ticks, from 56 to 584 or from 60 to 588.
            const bool tick = x >= c.first_tick && x <= c.first_tick + 22 * 24 &&
                              (x - c.first_tick) % 24 == 0;
            for (int y = 170; y <= 180; ++y) {
                if (x == c.origin_x) continue;  // the y axis crosses here
                const bool lit = (y == 175 && on_axis) || (tick && y >= 173 && y <= 177);
                // ASSERT ends the test at the first wrong pixel, so a shifted axis does not report
                // thousands of them.
                ASSERT_EQ(p.at(x, y), lit ? 12 : 0) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(Plane, YAxisAndTicksWithThePlottingNumbersCoveringTwoTickPixels) {
    for (const LayoutCase& c : layouts()) {
        const PlaneScreen p(*c.layout);
        // Drawn alone the y axis runs from its top down to pixel row 294.
        EXPECT_EQ(p.at(c.origin_x, c.axis_top - 1), 0) << c.name;
        for (int y = c.axis_top; y <= 294; ++y)
            ASSERT_EQ(p.at(c.origin_x, y), 12) << c.name << " y " << y;
        EXPECT_EQ(p.at(c.origin_x, 295), 0) << c.name;

        for (int unit = -8; unit <= 8; ++unit) {
            if (unit == 0) continue;
            // One y unit is 14 pixels, the height of a text row, so unit 8 is at 175 - 112 = 63
            // and unit -8 at 287.
            const int y = 175 - 14 * unit;
            // The plotting layout's blank after each even y number paints
            // column 40 (x 312..319), so those ticks keep only x 320..322.
            const bool cut = c.layout == &plotting_layout && unit % 2 == 0;
            // One pixel beyond each end of the five-pixel tick is included, to catch a tick that
            // is too long.
            for (int x = c.origin_x - 3; x <= c.origin_x + 3; ++x) {
                const bool lit = x >= c.origin_x - (cut ? 0 : 2) && x <= c.origin_x + 2;
                EXPECT_EQ(p.at(x, y), lit ? 12 : 0) << c.name << " unit " << unit << " x " << x;
            }
            // The row above the tick must be dark right beside the axis: ticks are one pixel
            // thick.
            EXPECT_EQ(p.at(c.origin_x + 1, y - 1), 0) << c.name << " unit " << unit;
        }
    }
}

TEST(Plane, AxisNumbersWithoutZeroAndTheAxisNames) {
    for (const LayoutCase& c : layouts()) {
        const PlaneScreen p(*c.layout);
        const Screen& screen = p.h.s.screen;
        for (const auto& [column, text] : c.x_numbers) {
            EXPECT_EQ(row_text(screen, 14, column, column + int(text.size()) - 1), text)
                << c.name << " column " << column;
            EXPECT_EQ(glyph_colours(screen, 14, column, int(text.size())), std::set<Color>{12});
        }
        for (const auto& [row, text] : c.y_numbers)
            EXPECT_EQ(row_text(screen, row, c.y_number_column,
                               c.y_number_column + int(text.size()) - 1),
                      text)
                << c.name << " row " << row;
        // The only zeros on the screen are those of -10 and 10.
        int zeros = 0;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                zeros += cell_char(screen, row, column) == '0';
        EXPECT_EQ(zeros, 2) << c.name;

        EXPECT_EQ(cell_char(screen, 14, 75), 'x') << c.name;
        EXPECT_EQ(cell_char(screen, 3, c.y_name_column), 'y') << c.name;
        EXPECT_EQ(glyph_colours(screen, 3, c.y_name_column, 1), std::set<Color>{12});
        // Drawing leaves light red as the current foreground, which whatever prints next inherits
        // unless it sets its own.
        EXPECT_EQ(p.h.s.foreground, 12);
    }
}

TEST(Plane, HeaderRowsOfEachLayout) {
    const std::string title = cp852("* PRAVOÚHLÁ SOUSTAVA SOUŘADNIC V ROVINĚ *");
    const std::string stars(41, '*');

    const PlaneScreen plotting(plotting_layout);
    const Screen& ps = plotting.h.s.screen;
    EXPECT_EQ(row_trimmed(ps, 1), title);
    EXPECT_EQ(row_trimmed(ps, 2), stars);
    EXPECT_EQ(row_text(ps, 3, 1, 39), cp852("   Program vykreslí polohu bodů [x,y] y"));
    EXPECT_EQ(glyph_colours(ps, 1, 1, 41), std::set<Color>{14});
    // Columns 4..37 hold just the grey sentence; the y in column 39 is light red and would add a
    // second colour to the set.
    EXPECT_EQ(glyph_colours(ps, 3, 4, 34), std::set<Color>{7});
    EXPECT_EQ(plotting.state.title_column, 1.0f);

    const PlaneScreen reading(reading_layout);
    const Screen& rs = reading.h.s.screen;
    EXPECT_EQ(row_trimmed(rs, 1), std::string(18, ' ') + title);
    EXPECT_EQ(row_trimmed(rs, 2), std::string(18, ' ') + stars);
    EXPECT_EQ(row_text(rs, 3, 1, 40), std::string(39, ' ') + "y");
    EXPECT_EQ(reading.state.title_column, 19.0f);
}

// Text row 22 begins at pixel row 21 * 14 = 294, exactly where the bare axis has its last pixel.
// Blanking the row therefore removes that one pixel and leaves 293 lit.
TEST(Plane, FirstBlankingOfRow22CutsTheYAxisAtPixelRow293) {
    const struct {
        const char* keys;
        int origin_x;
    } cases[] = {{"1", 320}, {"2", 324}};
    for (const auto& c : cases) {
        const DrillRun run(c.keys);
        EXPECT_EQ(run.screen().pixel(c.origin_x, 293), 12) << c.keys;
        EXPECT_EQ(run.screen().pixel(c.origin_x, 294), 0) << c.keys;
    }
}

// Pixels are 320 + 24x and 175 - 14y, kept as floats. The anchor column is 40 + 3x rounded, but
// the row is 12 - y rounded and then plus 1. The order shows at halves: y = -1.5 gives 13.5, then
// 14, then row 15, whereas rounding 13 - y = 14.5 directly would give 14.
TEST(Plane, MappingToPixelsAndAnchorCells) {
    const struct {
        PlanePoint point;
        float px, py;  // plotting layout
        TextPos anchor;
    } cases[] = {
        {{0, 0}, 320, 175, {13, 40}},
        {{3, -5}, 392, 245, {18, 49}},
        {{-11, 8}, 56, 63, {5, 7}},
        {{11, -8}, 584, 287, {21, 73}},
        {{2.5f, -1.5f}, 380, 196, {15, 48}},   // 47.5 and 13.5 round to even
        {{0.01f, 0}, 320.24f, 175, {13, 40}},  // not rounded to whole pixels
        {{10.5f, 1.5f}, 572, 154, {11, 72}},   // 71.5 and 10.5 round to even
    };
    for (const auto& c : cases) {
        const PixelPoint px = CoordinatePlane::to_pixel(plotting_layout, c.point);
        EXPECT_FLOAT_EQ(px.x, c.px) << c.point.x;
        EXPECT_FLOAT_EQ(px.y, c.py) << c.point.y;
        EXPECT_EQ(CoordinatePlane::anchor_cell(c.point), c.anchor) << c.point.x << "," << c.point.y;
        // The reading plane lies 4 pixels to the right, while anchor_cell takes no layout and so
        // gives both the same cell.
        EXPECT_FLOAT_EQ(CoordinatePlane::to_pixel(reading_layout, c.point).x, c.px + 4);
    }
}

}  // namespace
}  // namespace souradnice
