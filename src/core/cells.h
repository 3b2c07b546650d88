// The 8x14 text cells over the Screen. The one walk over a cell's pixels
// lives here: painting a glyph, drawing one by exclusive-or, reading one back.
#pragma once

#include "core/glyphs.h"
#include "core/screen.h"

namespace souradnice {

// Whether the position lies on the 80x25 grid.
constexpr bool on_grid(TextPos pos) {
    return pos.row >= 1 && pos.row <= Screen::text_rows && pos.column >= 1 &&
           pos.column <= Screen::text_columns;
}

// Each of these throws std::out_of_range for a position off the grid.

// Glyph pixels in color, every other pixel of the cell 0.
void draw_glyph(Screen& screen, TextPos pos, const Glyph& glyph, Color color);

// color exclusive-or-ed into the glyph's pixels, the others left alone:
// drawn twice, the cell is as it was.
void xor_glyph(Screen& screen, TextPos pos, const Glyph& glyph, Color color);

// The cell's pixels of any colour but 0, as a glyph bitmap.
Glyph cell_bits(const Screen& screen, TextPos pos);

// Whether the cell shows exactly the glyph in color: its pixels that
// colour, all others 0.
bool cell_shows(const Screen& screen, TextPos pos, const Glyph& glyph, Color color);

}  // namespace souradnice
