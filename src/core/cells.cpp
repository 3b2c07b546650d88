#include "core/cells.h"

namespace souradnice {
namespace {

// Calls visit(pixel, set) for each pixel of the cell, top row first; set
// says whether the glyph has that pixel. Bit 7 of a glyph row is leftmost.
template <class Pixels, class Visit>
void walk_cell(Pixels* pixels, TextPos pos, const Glyph& glyph, Visit visit) {
    const int x0 = (pos.column - 1) * Screen::cell_width;
    const int y0 = (pos.row - 1) * Screen::cell_height;
    for (int i = 0; i < Screen::cell_height; ++i) {
        Pixels* line = pixels + (y0 + i) * Screen::width + x0;
        const unsigned bits = glyph[static_cast<std::size_t>(i)];
        for (int j = 0; j < Screen::cell_width; ++j) visit(line[j], (bits & (0x80u >> j)) != 0, i, j);
    }
}

constexpr Glyph no_glyph{};

}  // namespace

void draw_glyph(Screen& screen, TextPos pos, const Glyph& glyph, Color color) {
    walk_cell(screen.pixels().data(), pos, glyph,
              [color](std::uint8_t& pixel, bool set, int, int) { pixel = set ? color : Color{0}; });
}

void xor_glyph(Screen& screen, TextPos pos, const Glyph& glyph, Color color) {
    walk_cell(screen.pixels().data(), pos, glyph, [color](std::uint8_t& pixel, bool set, int, int) {
        if (set) pixel = static_cast<Color>(pixel ^ color);
    });
}

Glyph cell_bits(const Screen& screen, TextPos pos) {
    Glyph bits{};
    walk_cell(screen.pixels().data(), pos, no_glyph, [&bits](const std::uint8_t& pixel, bool, int i, int j) {
        if (pixel != 0) bits[static_cast<std::size_t>(i)] |= static_cast<std::uint8_t>(0x80u >> j);
    });
    return bits;
}

bool cell_shows(const Screen& screen, TextPos pos, const Glyph& glyph, Color color) {
    bool same = true;
    walk_cell(screen.pixels().data(), pos, glyph, [&](const std::uint8_t& pixel, bool set, int, int) {
        same = same && pixel == (set ? color : Color{0});
    });
    return same;
}

}  // namespace souradnice
