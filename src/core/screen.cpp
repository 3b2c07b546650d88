/*
 * Scrolls by rewriting tables and moves pixels only when the picture is wanted in one run.
 * scroll_text_rows permutes order_ and line_ together; settle carries the pixels to match and
 * resets both. state_ goes along with each band, so that blank ones need no clearing and
 * row_version notices changes.
 */
#include "core/screen.h"

#include <cstring>
#include <stdexcept>

namespace souradnice {

void Screen::fill(Color c) {
    if (c == 0) {
        // Every band blank, in any order: the ones known blank stay as they are.
        for (std::size_t band = 0; band < state_.size(); ++band) {
            if (state_[band] == Band::blank) continue;
            std::memset(pixels_.data() + band * band_bytes, 0, band_bytes);
            state_[band] = Band::blank;
        }
    } else {
        pixels_.fill(c);
        // Without this a band marked blank would keep its mark, and a later fill(0) would leave
        // the colour standing.
        written();
    }
    // All bands look alike now, so the order can be reset without moving pixels.
    order_ = in_order;
    line_ = lines_in_order;
}

void Screen::scroll_text_rows(int top, int bottom) {
    // Checked before any table changes, so a throw leaves the Screen as it was.
    if (top < 1 || top > bottom || bottom > text_rows) throw std::out_of_range("text rows off the screen");
    const auto first = static_cast<std::size_t>(top - 1);
    const auto rows_up = static_cast<std::size_t>(bottom - top);
    // Scrolling rows 3..5 turns the order 2, 3, 4 into 3, 4, 2, and band 2 is cleared. With top
    // equal to bottom nothing moves and the row is just blanked.
    const std::uint8_t blank = order_[first];
    std::memmove(order_.data() + first, order_.data() + first + 1, rows_up);
    order_[first + rows_up] = blank;
    // The pixel rows' starts move up with their bands; the blanked band's
    // rows go to the bottom.
    std::uint32_t* starts = line_.data() + first * cell_height;
    std::array<std::uint32_t, cell_height> blank_starts;
    std::memcpy(blank_starts.data(), starts, sizeof blank_starts);
    std::memmove(starts, starts + cell_height, rows_up * sizeof blank_starts);
    std::memcpy(starts + rows_up * cell_height, blank_starts.data(), sizeof blank_starts);
    if (state_[blank] != Band::blank) {
        std::memset(pixels_.data() + blank * band_bytes, 0, band_bytes);
        state_[blank] = Band::blank;
    }
}

void Screen::settle() const {
    if (order_ == in_order) return;
    // Follow each cycle of the permutation with one band in hand.
    std::array<std::uint8_t, band_bytes> held;
    // With the order 1, 2, 0, band 0 is held, band 1 is copied to 0, band 2 to 1, and the held
    // pixels go to 2. Each entry is set to its own index on the way, so later starts skip finished
    // cycles.
    for (std::size_t start = 0; start < order_.size(); ++start) {
        if (order_[start] == start) continue;
        std::memcpy(held.data(), pixels_.data() + start * band_bytes, band_bytes);
        std::size_t at = start;
        // Band `at` is to receive the pixels of text row at + 1, now in band order_[at].
        while (order_[at] != start) {
            const std::size_t from = order_[at];
            std::memcpy(pixels_.data() + at * band_bytes, pixels_.data() + from * band_bytes, band_bytes);
            order_[at] = static_cast<std::uint8_t>(at);
            at = from;
        }
        std::memcpy(pixels_.data() + at * band_bytes, held.data(), band_bytes);
        order_[at] = static_cast<std::uint8_t>(at);
    }
    line_ = lines_in_order;
    // Bands now hold other rows' pixels, so their old versions must not be given out again.
    written();
}

std::span<const std::uint8_t> Screen::pixels() const {
    settle();
    return pixels_;
}

std::span<std::uint8_t> Screen::pixels() {
    settle();
    // Marks the bands once, at hand-out: take a new span for writing after a row_version call or a
    // scroll.
    written();
    return pixels_;
}

bool operator==(const Screen& a, const Screen& b) {
    // Goes through line(), so two Screens with different band orders compare equal without
    // settling; one step covers a band's 14 adjoining rows.
    for (int y = 0; y < Screen::height; y += Screen::cell_height)
        if (!same_pixels(a.line(y), b.line(y), Screen::band_bytes)) return false;
    return true;
}

bool same_pixels(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
#ifdef __EMSCRIPTEN__
    return same_pixels_by_words(a, b, count);
#else
    return std::memcmp(a, b, count) == 0;
#endif
}

bool same_pixels_by_words(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::size_t at = 0;
    for (; at + 8 <= count; at += 8) {
        std::uint64_t x;
        std::uint64_t y;
        // Copied because a and b need not be aligned for 64-bit reads. A count of 20 takes two
        // words here and four single bytes below.
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y) return false;
    }
    for (; at < count; ++at)
        if (a[at] != b[at]) return false;
    return true;
}

}  // namespace souradnice
