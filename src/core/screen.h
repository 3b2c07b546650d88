// The Screen: a dumb 640x350 bitmap of palette indices, and the small value
// types that name places on it. The cell walk is in cells.h, the colours in
// palette.h; the drawing verbs live in the services (text.h, lines.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace souradnice {

// An index into the fixed 16-colour palette, 0..15.
using Color = std::uint8_t;

// A text cell, both 1-based: row 1..25, column 1..80.
struct TextPos {
    std::int16_t row;
    std::int16_t column;
    friend bool operator==(const TextPos&, const TextPos&) = default;
};

// Column may be 81: the row is full and the next character wraps.
struct TextCursor {
    std::int16_t row = 1;
    std::int16_t column = 1;
    friend bool operator==(const TextCursor&, const TextCursor&) = default;
};

struct PixelPoint {
    float x;
    float y;
};

struct PlanePoint {
    float x;
    float y;
};

class Screen {
public:
    static constexpr int width = 640;
    static constexpr int height = 350;
    static constexpr int text_rows = 25;
    static constexpr int text_columns = 80;
    static constexpr int cell_width = 8;
    static constexpr int cell_height = 14;

    Screen() = default;  // every pixel 0: pixels_ is value-initialised

    Color pixel(int x, int y) const { return pixels_[index(x, y)]; }
    void set_pixel(int x, int y, Color c) { pixels_[index(x, y)] = c; }
    void fill(Color c) { pixels_.fill(c); }

    // Row-major, top row first: what hosts present and the replay tool dumps.
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    std::span<std::uint8_t> pixels() { return pixels_; }

    friend bool operator==(const Screen&, const Screen&) = default;

private:
    static constexpr int index(int x, int y) { return y * width + x; }
    std::array<std::uint8_t, width * height> pixels_{};
};

}  // namespace souradnice
