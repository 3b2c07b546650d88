/*
 * Turns pixels back into text by matching a cell's bitmap against glyph_set. The row readers go
 * through cell_char and so ignore colour, while text_is starts from the expected bytes and
 * compares glyph and colour directly.
 */
#include "testing/screen_text.h"

namespace souradnice {

std::optional<std::uint8_t> cell_char(const Screen& screen, int row, int column) {
    const Glyph bits = cell_bits(screen, row, column);
    // Starts at the blank and wraps, so bytes 0 to 31 come last: b = 256 is byte 0, b = 287 byte
    // 31.
    for (int b = 32; b < 256 + 32; ++b)
        if (glyph_set[static_cast<std::size_t>(b % 256)] == bits) return static_cast<std::uint8_t>(b % 256);
    return std::nullopt;
}

std::string row_text(const Screen& screen, int row, int from, int to) {
    std::string text;
    for (int c = from; c <= to; ++c) text.push_back(static_cast<char>(cell_char(screen, row, c).value_or(0)));
    return text;
}

std::string row_trimmed(const Screen& screen, int row) {
    std::string text = row_text(screen, row);
    // In an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool text_is(const Screen& screen, int row, int column, std::string_view text, Color color) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const TextPos pos{static_cast<std::int16_t>(row), static_cast<std::int16_t>(column + static_cast<int>(i))};
        // on_grid comes first because cell_shows throws off the grid; text running past the last
        // column is simply a mismatch.
        if (!on_grid(pos) || !cell_shows(screen, pos, glyph_set[static_cast<std::uint8_t>(text[i])], color))
            return false;
    }
    return true;
}

std::string result_line(const Screen& screen, int row) {
    std::string line;
    for (int column = 1; column <= Screen::text_columns; ++column) {
        const std::optional<std::uint8_t> b = cell_char(screen, row, column);
        if (!b || *b >= 0x80) return {};
        line.push_back(static_cast<char>(*b));
        if (*b == ']') break;
    }
    // The result lines are letters, digits, signs and brackets: plain ASCII.
    if (line.empty() || line.back() != ']') return {};
    return line;
}

}  // namespace souradnice
