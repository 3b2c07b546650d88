#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "drill_run.h"

namespace souradnice {
namespace {

using testing::glyph_colours;
using testing::Harness;

// A plane with one marker on it.
struct MarkedPlane {
    Harness h;
    DrillState state;
    MarkedPlane(const PlaneLayout& layout, float x, float y, std::string_view label,
                std::int16_t shift) {
        h.in_graphics_mode();
        CoordinatePlane::open_screen(h.s, state, layout);
        CoordinatePlane::draw(h.s, layout);
        state.point_x = x;
        state.point_y = y;
        PointMarker::draw(h.s, state, layout, label, shift);
    }
    const Screen& screen() const { return h.s.screen; }
    Color at(int x, int y) const { return h.s.screen.pixel(x, y); }
};

TEST(Marker, LabelStandsInItsCellInColour13) {
    const struct {
        const PlaneLayout* layout;
        float x, y;
        const char* label;
        std::int16_t shift;
        int row, column;
    } cases[] = {
        {&plotting_layout, 3, -5, "[ 3;-5]", -1, 17, 49},
        {&plotting_layout, 0, 0, "[ 0; 0]", -1, 12, 40},
        {&plotting_layout, -11, 8, "[-11; 8]", -1, 4, 7},
        {&plotting_layout, 2.5f, -1.5f, "[ 2.5;-1.5]", -1, 14, 48},
        {&plotting_layout, 0, -1, "[ 0;-1]", -1, 13, 40},  // over the x axis
        {&reading_layout, 5, -3, "A", 0, 16, 55},
        {&reading_layout, -11, -8, "J", 0, 21, 7},
        {&reading_layout, 0, 4, "C", 0, 9, 40},  // replaces the 4 of " 4"
    };
    for (const auto& c : cases) {
        const MarkedPlane m(*c.layout, c.x, c.y, c.label, c.shift);
        const int n = static_cast<int>(std::string_view(c.label).size());
        EXPECT_EQ(row_text(m.screen(), c.row, c.column, c.column + n - 1), c.label) << c.label;
        EXPECT_EQ(glyph_colours(m.screen(), c.row, c.column, n), std::set<Color>{13}) << c.label;
        EXPECT_EQ(m.state.label_column, c.column) << c.label;
        EXPECT_EQ(m.state.label_row + c.shift, c.row) << c.label;
        EXPECT_EQ(m.h.s.cursor, (TextCursor{static_cast<std::int16_t>(c.row + 1), 1}));
        EXPECT_EQ(m.h.s.foreground, 13);
    }
}

TEST(Marker, CrossAndGuideLinesOrNoneOnAnAxis) {
    const struct {
        float x, y;
        bool guides;
        int px, py;  // the centre pixel
    } cases[] = {
        {3, -5, true, 392, 245},   {-4, 2, true, 224, 147},
        {3, 0, false, 392, 175},   {0, 3, false, 320, 133},
        {0, 0, false, 320, 175},
        {0.01f, 3, true, 320, 133},  // 320.24 is not the axis, though it rounds onto it
    };
    for (const auto& c : cases) {
        const MarkedPlane m(plotting_layout, c.x, c.y, "", -1);
        // The guide lines start at the point, so they end up over its centre.
        EXPECT_EQ(m.at(c.px, c.py), c.guides ? 7 : 13) << c.x << "," << c.y;
        for (int d : {-2, -1, 1, 2}) {
            EXPECT_EQ(m.at(c.px + d, c.py + d), 13) << c.x << "," << c.y << " d " << d;
            EXPECT_EQ(m.at(c.px + d, c.py - d), 13) << c.x << "," << c.y << " d " << d;
        }
        // Halfway along each guide line: grey with guides; otherwise whatever
        // the plane has there (an axis or nothing).
        const int mid_y = (c.py + 175) / 2;
        const int mid_x = (c.px + 320) / 2;
        if (c.py != 175) {
            const Color plane = c.px == 320 ? 12 : 0;
            EXPECT_EQ(m.at(c.px, mid_y), c.guides ? 7 : plane) << c.x << "," << c.y;
        }
        if (c.px != 320) {
            const Color plane = c.py == 175 ? 12 : 0;
            EXPECT_EQ(m.at(mid_x, c.py), c.guides ? 7 : plane) << c.x << "," << c.y;
        }
    }
}

// A label longer than the cells right of its anchor ends in column 80 on
// its own row; one that fits stays at its anchor.
TEST(Marker, ALabelThatDoesNotFitEndsInColumn80OnItsRow) {
    const struct {
        float x, y;
        const char* label;
        int row, column;
    } cases[] = {
        {10.5f, 1.5f, "[ 10.5; 1.5]", 10, 69},  // anchor column 72: nine cells for twelve
        {10.5f, 7.5f, "[ 10.5; 7.5]", 4, 69},
        {10.25f, -7.75f, "[ 10.25;-7.75]", 20, 67},
        {11, 8, "[ 11; 8]", 4, 73},    // fills the row exactly from its anchor
        {9.5f, 1, "[ 9.5; 1]", 11, 68},  // fits: stays at its anchor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const MarkedPlane m(plotting_layout, c.x, c.y, c.label, -1);
        const int n = static_cast<int>(std::string_view(c.label).size());
        EXPECT_EQ(row_text(m.screen(), c.row, c.column - 1, c.column + n - 1), " " + std::string(c.label));
        EXPECT_EQ(glyph_colours(m.screen(), c.row, c.column, n), std::set<Color>{13});
        EXPECT_EQ(row_text(m.screen(), c.row + 1, 1, n), std::string(static_cast<std::size_t>(n), ' '));
        EXPECT_EQ(m.h.s.cursor, (TextCursor{static_cast<std::int16_t>(c.row + 1), 1}));
    }

    // The point in the bottom left corner keeps its cross and its label.
    MarkedPlane m(plotting_layout, -11, -8, "[-11;-8]", -1);
    m.state.point_x = 10.25f;
    m.state.point_y = -7.75f;
    PointMarker::draw(m.h.s, m.state, plotting_layout, "[ 10.25;-7.75]", -1);
    EXPECT_EQ(row_text(m.screen(), 20, 7, 14), "[-11;-8]");
    for (int d : {-2, -1, 1, 2}) {
        EXPECT_EQ(m.at(56 + d, 287 + d), 13) << d;
        EXPECT_EQ(m.at(56 + d, 287 - d), 13) << d;
    }
}

// Guide lines through the axis numbers' cells: every number still reads as
// written, in colour 12, and each guide is grey everywhere else.
TEST(Marker, GuideLinesLeaveTheAxisNumbersReadable) {
    const struct {
        const PlaneLayout* layout;
        float x, y;
        const char* through;
    } cases[] = {
        {&plotting_layout, -4, -2, "-2 on the y axis"},
        {&plotting_layout, -4, -4, "-4 on the y axis"},
        {&plotting_layout, -11, -1, "the row of the x numbers"},
        {&plotting_layout, 10, -3, "10, down"},
        {&plotting_layout, -10.5f, -3, "the minus of -10, down"},
        {&plotting_layout, -0.5f, 3, "2 on the y axis, down"},
        {&reading_layout, -6, -5, "-6, down"},
        {&reading_layout, -3, 4, "4 on the y axis"},
        {&reading_layout, 5, -1, "the row of the x numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.through);
        const bool reading = c.layout == &reading_layout;
        const MarkedPlane m(*c.layout, c.x, c.y, reading ? "A" : "", reading ? 0 : -1);

        // The numbers as the plane writes them: row 14 from column 9 (10 when
        // reading) every 6; rows 5 to 21 from column 38 (39).
        struct Number {
            int row, column;
            std::string text;
        };
        std::vector<Number> numbers;
        for (int v = -10; v <= 10; v += 2) {
            if (v == 0) continue;
            const std::string text = (v < 0 ? "-" : " ") + std::to_string(std::abs(v)) + (reading ? "" : " ");
            numbers.push_back({14, (reading ? 10 : 9) + 3 * (v + 10), text});
            if (std::abs(v) <= 8)
                numbers.push_back({13 - v, reading ? 39 : 38, text});
        }
        for (const Number& n : numbers) {
            const int width = static_cast<int>(n.text.size());
            EXPECT_EQ(row_text(m.screen(), n.row, n.column, n.column + width - 1), n.text)
                << "row " << n.row << ", column " << n.column;
            EXPECT_EQ(glyph_colours(m.screen(), n.row, n.column, width), std::set<Color>{12});
        }

        const int origin_x = reading ? 324 : 320;
        const int gx = static_cast<int>(std::nearbyint(24 * c.x + static_cast<float>(origin_x)));
        const int gy = static_cast<int>(std::nearbyint(-14 * c.y + 175));
        const int letter_column = 40 + static_cast<int>(3 * c.x);
        int kept_out = 0;
        const auto check = [&](int px, int py) {
            if (reading && py / 14 + 1 == 13 - static_cast<int>(c.y) && px / 8 + 1 == letter_column) return;
            if (testing::in_axis_number(reading, px, py)) {
                ++kept_out;
                EXPECT_NE(m.at(px, py), 7) << px << ", " << py;
            } else {
                EXPECT_EQ(m.at(px, py), 7) << px << ", " << py;
            }
        };
        for (int py = std::min(gy, 175); py <= std::max(gy, 175); ++py) check(gx, py);
        for (int px = std::min(gx, origin_x); px <= std::max(gx, origin_x); ++px) check(px, gy);
        EXPECT_GT(kept_out, 0);  // the case does cross a number
    }
}

TEST(Marker, LaterMarkersCoverEarlierOnes) {
    MarkedPlane m(plotting_layout, 3, -5, "[ 3;-5]", -1);
    // A second point whose label overlaps the first one's cells.
    m.state.point_x = 4;
    m.state.point_y = -5;
    PointMarker::draw(m.h.s, m.state, plotting_layout, "[ 4;-5]", -1);
    EXPECT_EQ(row_text(m.screen(), 17, 49, 58), "[ 3[ 4;-5]");
}

}  // namespace
}  // namespace souradnice
