// The text grid over the Screen: cursor, colours, characters, scrolling.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/context.h"

namespace souradnice {

// The two forms of print_text: leave the cursor behind the text, or end the line.
enum class Then { stay, end_line };

inline constexpr std::int16_t graphics_mode_640x350 = 9;

void set_graphics_mode(Services& s, std::int16_t mode);
void clear_screen(Services& s);
void set_color(Services& s, std::int16_t c);
void locate(Services& s, std::int16_t row, std::int16_t column);
void print_text(Services& s, std::string_view text, Then then = Then::stay);
void end_line(Services& s);
// Rows top..bottom (1 <= top <= bottom <= 24) become the rows that end_line
// scrolls; 1, 24 is the whole screen above row 25. The cursor stays.
void set_text_window(Services& s, std::int16_t top, std::int16_t bottom);
void tab_to(Services& s, std::int16_t n);
void put_char(Services& s, std::uint8_t b);
void paint_cell(Screen& screen, TextPos pos, std::uint8_t b, Color color);
void ensure_fit(Services& s, int n);

// Row 25 as the function-key line shows it (when on) or blank (when off),
// written with put_char; the cursor is put back afterwards.
void paint_function_key_line(Services& s);

}  // namespace souradnice
