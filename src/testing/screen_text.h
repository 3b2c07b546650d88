// Reading text back from the Screen: which glyph a cell shows, whatever its
// colour. Lets tests state what the screen says instead of counting pixels,
// and check what the drill's state says against what its screen shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/cells.h"
#include "core/glyphs.h"
#include "core/screen.h"

namespace souradnice {

// The cell's set pixels (any colour but 0) as a glyph bitmap.
inline Glyph cell_bits(const Screen& screen, int row, int column) {
    return souradnice::cell_bits(screen, {static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)});
}

// The byte whose glyph the cell shows; printable bytes win over control
// codes with the same glyph (an empty cell reads as a blank). nullopt when
// the cell shows no glyph at all, e.g. a line across it.
std::optional<std::uint8_t> cell_char(const Screen& screen, int row, int column);

// Columns from..to of a row as bytes; a cell that shows no glyph reads as
// byte 0, which no expected text contains.
std::string row_text(const Screen& screen, int row, int from = 1, int to = Screen::text_columns);

// A row without its trailing blanks.
std::string row_trimmed(const Screen& screen, int row);

// Whether the row shows text from the column on, each cell exactly its
// glyph in color.
bool text_is(const Screen& screen, int row, int column, std::string_view text, Color color);

// The text of a result line on the reading results screen: from column 1 of
// `row` up to and including its "]"; empty if the row holds no such line.
std::string result_line(const Screen& screen, int row);

}  // namespace souradnice
