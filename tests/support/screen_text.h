// Reading text back from the Screen: which glyph a cell shows, whatever its
// colour. Lets tests state what the screen says instead of counting pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "services/glyphs.h"
#include "services/screen.h"

namespace souradnice::testing {

// The cell's set pixels (any colour but 0) as a glyph bitmap.
inline Glyph cell_bits(const Screen& screen, int row, int column) {
    Glyph bits{};
    const int x0 = (column - 1) * Screen::cell_width;
    const int y0 = (row - 1) * Screen::cell_height;
    for (int i = 0; i < Screen::cell_height; ++i)
        for (int j = 0; j < Screen::cell_width; ++j)
            if (screen.pixel(x0 + j, y0 + i) != 0)
                bits[static_cast<std::size_t>(i)] |= static_cast<std::uint8_t>(0x80 >> j);
    return bits;
}

// The byte whose glyph the cell shows; printable bytes win over control
// codes with the same glyph (an empty cell reads as a blank). nullopt when
// the cell shows no glyph at all, e.g. a line across it.
inline std::optional<std::uint8_t> cell_char(const Screen& screen, int row, int column) {
    const Glyph bits = cell_bits(screen, row, column);
    for (int b = 32; b < 256 + 32; ++b)
        if (glyph_set[static_cast<std::size_t>(b % 256)] == bits)
            return static_cast<std::uint8_t>(b % 256);
    return std::nullopt;
}

// Columns from..to of a row as bytes; a cell that shows no glyph reads as
// byte 0, which no expected text contains.
inline std::string row_text(const Screen& screen, int row, int from = 1,
                            int to = Screen::text_columns) {
    std::string text;
    for (int c = from; c <= to; ++c)
        text.push_back(static_cast<char>(cell_char(screen, row, c).value_or(0)));
    return text;
}

// A row without its trailing blanks.
inline std::string row_trimmed(const Screen& screen, int row) {
    std::string text = row_text(screen, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace souradnice::testing
