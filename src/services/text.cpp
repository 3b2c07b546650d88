#include "services/text.h"

#include <algorithm>
#include <limits>

#include "services/errors.h"
#include "core/cells.h"
#include "core/glyphs.h"

namespace souradnice {

namespace {

constexpr int last_window_row = 24;  // row 25 lies below every window
constexpr int full_row = Screen::text_columns + 1;  // column 81: the row is full

void check(bool ok, std::string_view where) {
    if (!ok) raise_runtime_error(illegal_function_call, where);
}

}  // namespace

void set_graphics_mode(Services& s, std::int16_t mode) {
    check(mode == graphics_mode_640x350, "set_graphics_mode");
    // Entering the mode again must not disturb the screen: the drill calls
    // this around clear_screen each time a variant starts.
    if (s.graphics_mode) return;
    s.graphics_mode = true;
    s.screen.fill(0);
    s.foreground = 15;
    s.window = TextWindow{};
}

void clear_screen(Services& s) {
    s.screen.fill(0);
    s.cursor = {1, 1};
    if (s.function_key_line) paint_function_key_line(s);
}

void set_color(Services& s, std::int16_t c) {
    check(c >= 0 && c <= 15, "set_color");
    s.foreground = static_cast<Color>(c);
}

void locate(Services& s, std::int16_t row, std::int16_t column) {
    check(row >= 1 && row <= Screen::text_rows && column >= 1 && column <= Screen::text_columns,
          "locate");
    s.cursor = {row, column};
}

void print_text(Services& s, std::string_view text, Then then) {
    // Strings never exceed 32767 bytes; the clamp only keeps the int honest.
    const auto n = static_cast<int>(
        std::min<std::size_t>(text.size(), std::numeric_limits<int>::max()));
    ensure_fit(s, n);
    for (unsigned char b : text) put_char(s, b);
    if (then == Then::end_line) end_line(s);
}

void end_line(Services& s) {
    s.cursor.column = 1;
    // Above the window's bottom row the next row is free without a scroll;
    // only a new line asked for on its bottom row (or below it, row 25) makes
    // room by scrolling, and the cursor stays on that bottom row.
    if (s.cursor.row < s.window.bottom) {
        ++s.cursor.row;
        return;
    }
    s.screen.scroll_text_rows(s.window.top, s.window.bottom);
    s.cursor.row = s.window.bottom;
}

void set_text_window(Services& s, std::int16_t top, std::int16_t bottom) {
    check(top >= 1 && top <= bottom && bottom <= last_window_row, "set_text_window");
    s.window = {top, bottom};
}

void tab_to(Services& s, std::int16_t n) {
    // Widen first: max(n, 1) - 1 is at most 32766, so no wrap.
    const int target = (std::max<int>(n, 1) - 1) % Screen::text_columns + 1;
    int blanks = target - s.cursor.column;
    if (blanks < 0) {
        end_line(s);
        blanks = target - 1;
    }
    for (int i = 0; i < blanks; ++i) put_char(s, ' ');
}

void put_char(Services& s, std::uint8_t b) {
    if (s.cursor.column >= full_row) end_line(s);
    paint_cell(s.screen, {s.cursor.row, s.cursor.column}, b, s.foreground);
    ++s.cursor.column;
}

void paint_cell(Screen& screen, TextPos pos, std::uint8_t b, Color color) {
    check(on_grid(pos) && color <= 15, "paint_cell");
    draw_glyph(screen, pos, glyph_set[b], color);
}

void ensure_fit(Services& s, int n) {
    const int cells_left = full_row - s.cursor.column;
    if (s.cursor.column > 1 && n > cells_left) end_line(s);
}

void paint_function_key_line(Services& s) {
    const TextCursor saved = s.cursor;
    s.cursor = {Screen::text_rows, 1};
    // Ten keys of 8 cells each: the number, then blanks; or 80 blanks when off.
    for (int key = 1; key <= 10; ++key) {
        int cells = 0;
        if (s.function_key_line) {
            if (key >= 10) {
                put_char(s, static_cast<std::uint8_t>('0' + key / 10));
                ++cells;
            }
            put_char(s, static_cast<std::uint8_t>('0' + key % 10));
            ++cells;
        }
        for (; cells < 8; ++cells) put_char(s, ' ');
    }
    s.cursor = saved;
}

}  // namespace souradnice
