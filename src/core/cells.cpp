#include "core/cells.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Each glyph row as its eight pixels in memory order: byte 0xFF where the row
// has a pixel, 0 elsewhere. Painting then takes a row at a time, not a pixel.
constexpr std::array<std::uint64_t, 256> row_masks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned j = 0; j < 8; ++j)
            if (bits & (0x80u >> j)) {
                const unsigned byte = std::endian::native == std::endian::little ? j : 7 - j;
                masks[bits] |= std::uint64_t{0xFF} << (8 * byte);
            }
    return masks;
}();

// Calls visit(row, mask) for each of the cell's rows, top first: row points
// at its eight pixels, mask is the glyph row's byte mask.
template <class Visit>
void walk_rows(Screen& screen, TextPos pos, const Glyph& glyph, Visit visit) {
    static_assert(Screen::cell_width == 8);
    std::uint8_t* pixels = screen.pixels().data() + (pos.row - 1) * Screen::cell_height * Screen::width +
                           (pos.column - 1) * Screen::cell_width;
    for (int i = 0; i < Screen::cell_height; ++i, pixels += Screen::width)
        visit(pixels, row_masks[glyph[static_cast<std::size_t>(i)]]);
}

constexpr std::uint64_t in_every_byte(Color color) { return 0x0101010101010101u * color; }

}  // namespace

void draw_glyph(Screen& screen, TextPos pos, const Glyph& glyph, Color color) {
    const std::uint64_t ink = in_every_byte(color);
    walk_rows(screen, pos, glyph, [ink](std::uint8_t* row, std::uint64_t mask) {
        const std::uint64_t painted = mask & ink;
        std::memcpy(row, &painted, sizeof painted);
    });
}

void xor_glyph(Screen& screen, TextPos pos, const Glyph& glyph, Color color) {
    const std::uint64_t ink = in_every_byte(color);
    walk_rows(screen, pos, glyph, [ink](std::uint8_t* row, std::uint64_t mask) {
        std::uint64_t pixels;
        std::memcpy(&pixels, row, sizeof pixels);
        pixels ^= mask & ink;
        std::memcpy(row, &pixels, sizeof pixels);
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
