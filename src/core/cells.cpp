#include "core/cells.h"

#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>

namespace souradnice {
namespace {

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

// The one walk over a cell: calls visit(row, mask, i) for each of its rows,
// top first; row points at the row's eight pixels, mask is glyph row i's
// byte mask. AnyScreen is Screen, or const Screen to read.
//
// Raw pointers inside the loop, and pixels moved by __builtin_memcpy: the
// fuzz build leaves these walks without address checks (the check below
// makes them needless), and an uninstrumented function can inline only
// functions that are uninstrumented too, which the standard containers'
// accessors are not.
template <class AnyScreen, class Visit>
void walk_rows(AnyScreen& screen, TextPos pos, const Glyph& glyph, Visit visit) {
    static_assert(Screen::cell_width == 8);
    // The one check this walk needs: on the grid, every row it touches lies
    // inside the Screen.
    if (!on_grid(pos)) throw std::out_of_range("a cell off the text grid");
    auto* row = screen.line((pos.row - 1) * Screen::cell_height) + (pos.column - 1) * Screen::cell_width;
    const std::uint8_t* bits = glyph.data();
    const std::uint64_t* masks = row_masks.data();
    for (int i = 0; i < Screen::cell_height; ++i, row += Screen::width) visit(row, masks[bits[i]], i);
}

constexpr std::uint64_t in_every_byte(Color color) { return 0x0101010101010101u * color; }

}  // namespace

void draw_glyph(Screen& screen, TextPos pos, const Glyph& glyph, Color color) {
    const std::uint64_t ink = in_every_byte(color);
    walk_rows(screen, pos, glyph, [ink](std::uint8_t* row, std::uint64_t mask, int) {
        const std::uint64_t painted = mask & ink;
        __builtin_memcpy(row, &painted, sizeof painted);
    });
}

void xor_glyph(Screen& screen, TextPos pos, const Glyph& glyph, Color color) {
    const std::uint64_t ink = in_every_byte(color);
    walk_rows(screen, pos, glyph, [ink](std::uint8_t* row, std::uint64_t mask, int) {
        std::uint64_t pixels;
        __builtin_memcpy(&pixels, row, sizeof pixels);
        pixels ^= mask & ink;
        __builtin_memcpy(row, &pixels, sizeof pixels);
    });
}

Glyph cell_bits(const Screen& screen, TextPos pos) {
    Glyph bits{};
    std::uint8_t* out = bits.data();
    walk_rows(screen, pos, Glyph{}, [out](const std::uint8_t* row, std::uint64_t, int i) {
        for (int j = 0; j < Screen::cell_width; ++j)
            if (row[j] != 0) out[i] |= static_cast<std::uint8_t>(0x80u >> j);
    });
    return bits;
}

bool cell_shows(const Screen& screen, TextPos pos, const Glyph& glyph, Color color) {
    const std::uint64_t ink = in_every_byte(color);
    bool same = true;
    walk_rows(screen, pos, glyph, [&same, ink](const std::uint8_t* row, std::uint64_t mask, int) {
        std::uint64_t pixels;
        __builtin_memcpy(&pixels, row, sizeof pixels);
        same = same && pixels == (mask & ink);
    });
    return same;
}

}  // namespace souradnice
