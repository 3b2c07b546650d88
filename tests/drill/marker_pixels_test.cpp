#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drill_run.h"

namespace souradnice {
namespace {

using testing::DrillRun;

// The bare plotting plane, worked out from its numbers: x axis on row 175
// from 40 to 600, y axis on column 320 from 36 down (294 goes with the first
// blanking of row 22), ticks of five pixels, and the blank after each even y
// number taking the two left pixels of that tick.
Color plotting_plane(int x, int y) {
    if (y == 175 && x >= 40 && x <= 600) return 12;
    if (x == 320 && y >= 36 && y <= 293) return 12;
    if (y >= 173 && y <= 177 && x >= 56 && x <= 584 && (x - 56) % 24 == 0) return 12;
    if (y >= 63 && y <= 287 && (y - 63) % 14 == 0 && x >= 318 && x <= 322) {
        const int unit = (175 - y) / 14;
        const bool cut = unit != 0 && unit % 2 == 0;
        return cut && x < 320 ? 0 : 12;
    }
    return 0;
}

struct MarkerCase {
    const char* keys;  // the two entries
    int cx, cy;        // the cross's centre after rounding, halves to even
    bool guides;
    int label_row;  // its pixels are the label's, left out here
};

// The glyphs of the y numbers (columns 38 and 39 of the even units' rows)
// are text, not lines; the blank after them in column 40 is modelled above.
bool in_y_number(int x, int y) {
    const int row = y / 14 + 1;
    return x >= 296 && x <= 311 && row >= 5 && row <= 21 && row != 13 && row % 2 == 1;
}

// Where the plane, the cross (13) and then the guide lines (7) leave a pixel.
Color expected(const MarkerCase& c, int x, int y) {
    Color colour = plotting_plane(x, y);
    for (int d = -2; d <= 2; ++d) {
        if (x == c.cx + d && (y == c.cy + d || y == c.cy - d)) colour = 13;
    }
    // Guide lines leave out the cells of the axis numbers.
    if (c.guides && !testing::in_axis_number(false, x, y)) {
        if (x == c.cx && y >= std::min(c.cy, 175) && y <= std::max(c.cy, 175)) colour = 7;
        if (y == c.cy && x >= std::min(c.cx, 320) && x <= std::max(c.cx, 320)) colour = 7;
    }
    return colour;
}

TEST(MarkerPixels, CrossAndGuideLinesPixelForPixel) {
    const MarkerCase cases[] = {
        {"3{Enter}-5{Enter}", 392, 245, true, 17},
        // 380 and 196 exactly; the label's row covers the cross's top.
        {"2.5{Enter}-1.5{Enter}", 380, 196, true, 14},
        // 320.24 is not the axis: the vertical guide runs along it in grey,
        // the horizontal one is the single pixel (320, 140).
        {"0.01{Enter}2.5{Enter}", 320, 140, true, 10},
        // 324.5 and 164.5 and every end of the cross round to even.
        {".1875{Enter}.75{Enter}", 324, 164, true, 11},
        // On the x axis: the cross over the tick, no guide lines.
        {"3{Enter}0{Enter}", 392, 175, false, 12},
        {"-11{Enter}8{Enter}", 56, 63, true, 4},
        {"11{Enter}-8{Enter}", 584, 287, true, 20},
    };
    for (const MarkerCase& c : cases) {
        const DrillRun run(std::string("1") + c.keys);
        ASSERT_FALSE(run.ended) << c.keys;
        // Around the cross, and along both guide paths with a margin of two.
        struct Box {
            int x0, y0, x1, y1;
        };
        const std::vector<Box> boxes = {
            {c.cx - 4, c.cy - 4, c.cx + 4, c.cy + 4},
            {c.cx - 1, std::min(c.cy, 175) - 2, c.cx + 1, std::max(c.cy, 175) + 2},
            {std::min(c.cx, 320) - 2, c.cy - 1, std::max(c.cx, 320) + 2, c.cy + 1},
        };
        int checked = 0;
        for (const Box& b : boxes) {
            for (int y = b.y0; y <= b.y1; ++y) {
                if (y / 14 + 1 == c.label_row) continue;
                for (int x = b.x0; x <= b.x1; ++x) {
                    if (in_y_number(x, y)) continue;
                    ASSERT_EQ(run.screen().pixel(x, y), expected(c, x, y))
                        << c.keys << " at " << x << "," << y;
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 50) << c.keys;
    }
}

TEST(MarkerPixels, APointOnAnAxisLeavesNoGreyOnThePlane) {
    for (const char* keys : {"13{Enter}0{Enter}", "10{Enter}3{Enter}", "1{Enter}{Enter}",
                             "1-11{Enter}0{Enter}", "10{Enter}-8{Enter}"}) {
        const DrillRun run(keys);
        // Below the grey header row 3, down to the plane's last pixel row.
        EXPECT_EQ(run.h.count(7, 0, 42, 639, 293), 0) << keys;
        EXPECT_GT(run.h.count(13, 0, 42, 639, 293), 0) << keys;
    }
}

TEST(MarkerPixels, ALabelOnTheAxisRowTakesOnlyItsOwnCells) {
    // (5, -1): "[ 5;-1]" in row 13, columns 55..61, that is x 432..487.
    const DrillRun run("15{Enter}-1{Enter}");
    EXPECT_EQ(run.text(13, 55, 7), "[ 5;-1]");
    // Inside the cells the axis and the tick at 464 are gone.
    EXPECT_EQ(testing::glyph_colours(run.screen(), 13, 55, 7), std::set<Color>{13});
    // Outside them the axis runs on, and so does the tick at 488.
    for (int x = 40; x <= 600; ++x) {
        if (x >= 432 && x <= 487) continue;
        ASSERT_EQ(run.screen().pixel(x, 175), 12) << x;
    }
    for (int y = 173; y <= 177; ++y) EXPECT_EQ(run.screen().pixel(488, y), 12) << y;
}

TEST(AnchorCell, SumsAreTakenInDoubleBeforeRounding) {
    // In single precision 3 * x + 40 and 12 - y would land on a half and
    // round to even; in double they lie just beside it.
    const float sixth = 1.0f / 6.0f;                      // 3x = 0.50000001...
    const float over_half = std::nextafter(0.5f, 1.0f);   // 12 - y = 11.49999994...
    const float below_minus_half = std::nextafter(-0.5f, -1.0f);  // 12 - y = 12.50000006...
    const struct {
        PlanePoint point;
        TextPos cell;
    } cases[] = {
        {{sixth, 0}, {13, 41}},
        {{-sixth, 0}, {13, 39}},
        {{0, over_half}, {12, 40}},
        {{0, below_minus_half}, {14, 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoordinatePlane::anchor_cell(c.point), c.cell) << c.point.x << "," << c.point.y;
}

}  // namespace
}  // namespace souradnice
