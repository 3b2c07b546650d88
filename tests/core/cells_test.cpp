// The glyph walk at the edges of the grid: the corner cells are painted in
// place and nothing else moves, and a cell off the grid is refused before a
// pixel is touched.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/cells.h"

namespace souradnice {
namespace {

const Glyph full = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TEST(Cells, CornerCellsArePaintedInPlaceAndAlone) {
    for (const TextPos pos : {TextPos{1, 1}, TextPos{1, 80}, TextPos{25, 1}, TextPos{25, 80}}) {
        Screen screen;
        draw_glyph(screen, pos, full, 9);
        const int x0 = (pos.column - 1) * 8;
        const int y0 = (pos.row - 1) * 14;
        int wrong = 0;
        for (int y = 0; y < Screen::height; ++y)
            for (int x = 0; x < Screen::width; ++x) {
                const bool inside = x >= x0 && x < x0 + 8 && y >= y0 && y < y0 + 14;
                wrong += screen.pixel(x, y) != (inside ? 9 : 0);
            }
        EXPECT_EQ(wrong, 0) << "row " << pos.row << ", column " << pos.column;
        EXPECT_TRUE(cell_shows(screen, pos, full, 9));
        xor_glyph(screen, pos, full, 9);
        EXPECT_TRUE(screen == Screen{});
    }
}

TEST(Cells, APositionOffTheGridIsRefused) {
    for (const TextPos pos : {TextPos{0, 1}, TextPos{26, 1}, TextPos{1, 0}, TextPos{1, 81}, TextPos{-1, -1}}) {
        Screen screen;
        EXPECT_THROW(draw_glyph(screen, pos, full, 9), std::out_of_range);
        EXPECT_THROW(xor_glyph(screen, pos, full, 9), std::out_of_range);
        EXPECT_THROW(cell_bits(screen, pos), std::out_of_range);
        EXPECT_THROW(cell_shows(screen, pos, full, 9), std::out_of_range);
        EXPECT_TRUE(screen == Screen{});
    }
}

}  // namespace
}  // namespace souradnice
