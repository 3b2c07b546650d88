// The Screen: a 640x350 bitmap of palette indices held in bands of text rows,
// and the small value types that name places on it. The cell walk is in
// cells.h, the colours in palette.h; the drawing verbs live in the services
// (text.h, lines.h).
#pragma once

#include <array>
#include <cstddef>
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

// Held as 25 bands of 14 pixel rows, one per text row, in an order of their
// own: scrolling text rows reorders bands and blanks one, moving no pixels.
// Whoever looks at the whole picture (pixels()) sees it in screen order.
class Screen {
public:
    static constexpr int width = 640;
    static constexpr int height = 350;
    static constexpr int text_rows = 25;
    static constexpr int text_columns = 80;
    static constexpr int cell_width = 8;
    static constexpr int cell_height = 14;

    Screen() = default;  // every pixel 0: pixels_ is value-initialised

    Color pixel(int x, int y) const { return line(y)[x]; }
    void set_pixel(int x, int y, Color c) { line(y)[x] = c; }
    void fill(Color c);

    // The 640 pixels of pixel row y, left to right; the 14 rows of a text
    // row follow each other at a distance of width.
    const std::uint8_t* line(int y) const { return pixels_.data() + (line_[static_cast<std::size_t>(y)] & ~band_bits); }
    std::uint8_t* line(int y) {
        const std::uint32_t at = line_[static_cast<std::size_t>(y)];
        state_[at & band_bits] = Band::touched;
        return pixels_.data() + (at & ~band_bits);
    }

    // Equal at two moments of one Screen only if text row `row` (1-based)
    // showed the same pixels at both; a row scrolled to another place takes
    // its version along. 0 for a row known to be blank (never written since
    // it was cleared), on every Screen. Lets a fingerprint skip the rows it
    // has seen.
    std::uint64_t row_version(int row) const {
        const std::uint8_t band = order_[static_cast<std::size_t>(row - 1)];
        switch (state_[band]) {
            case Band::blank: return 0;
            case Band::touched:
                state_[band] = Band::counted;
                ++writes_[band];
                break;
            case Band::counted: break;
        }
        return writes_[band] * text_rows + band + 1;
    }

    // Text rows top..bottom (1 <= top <= bottom <= 25) up by one, the bottom
    // one blank; the rows outside are left as they are. std::out_of_range
    // for rows off the screen.
    void scroll_text_rows(int top, int bottom);

    // Row-major, top row first: what hosts present and the replay tool dumps.
    // Puts the bands back in screen order first (at most one pass over the
    // pixels, however many scrolls came before), which changes nothing seen.
    std::span<const std::uint8_t> pixels() const;
    std::span<std::uint8_t> pixels();

    friend bool operator==(const Screen& a, const Screen& b);

private:
    static constexpr int band_bytes = width * cell_height;
    void settle() const;
    void written() const { state_.fill(Band::touched); }

    static constexpr std::array<std::uint8_t, text_rows> in_order = [] {
        std::array<std::uint8_t, text_rows> order{};
        for (int r = 0; r < text_rows; ++r) order[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(r);
        return order;
    }();
    // A pixel row's start is a multiple of 640, so its low seven bits are
    // free to name the band it lies in.
    static constexpr std::uint32_t band_bits = 127;
    static_assert(width % (band_bits + 1) == 0 && text_rows <= band_bits);
    static constexpr std::array<std::uint32_t, height> lines_in_order = [] {
        std::array<std::uint32_t, height> lines{};
        for (int y = 0; y < height; ++y)
            lines[static_cast<std::size_t>(y)] = static_cast<std::uint32_t>(y * width + y / cell_height);
        return lines;
    }();

    // Band order_[r] holds text row r + 1; line_[y] is where pixel row y
    // starts and its band, kept from order_ so that a pixel costs one
    // look-up. A band handed out for writing is marked touched (a plain
    // store: a line of pixels costs no chain of counts), and writes_ counts
    // its marks once its version is asked for; a band cleared and not
    // touched since is known blank, so clearing it again costs nothing.
    // Settling may rearrange all this without changing the picture, so a
    // const Screen may.
    enum class Band : std::uint8_t { counted, touched, blank };
    mutable std::array<std::uint8_t, width * height> pixels_{};
    mutable std::array<std::uint8_t, text_rows> order_ = in_order;
    mutable std::array<std::uint32_t, height> line_ = lines_in_order;
    mutable std::array<Band, text_rows> state_ = [] {
        std::array<Band, text_rows> blank{};
        blank.fill(Band::blank);
        return blank;
    }();
    mutable std::array<std::uint64_t, text_rows> writes_{};
};

// Whether two runs of pixels hold the same colours (hosts compare whole rows
// at every frame): the C library's memcmp, but in the browser's module, whose
// memcmp goes a byte at a time, same_pixels_by_words.
bool same_pixels(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);
// The same, eight bytes at a time.
bool same_pixels_by_words(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);

}  // namespace souradnice
