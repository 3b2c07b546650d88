#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/palette.h"
#include "core/screen.h"

namespace souradnice {
namespace {

TEST(Palette, EveryColourHasItsRgb) {
    struct Case {
        Color colour;
        Rgb rgb;
    };
    // The EGA default palette: each channel 00h, 55h, AAh or FFh; brown is
    // dark yellow with its green halved.
    const Case cases[] = {
        {0, {0x00, 0x00, 0x00}},  {1, {0x00, 0x00, 0xAA}},
        {2, {0x00, 0xAA, 0x00}},  {3, {0x00, 0xAA, 0xAA}},
        {4, {0xAA, 0x00, 0x00}},  {5, {0xAA, 0x00, 0xAA}},
        {6, {0xAA, 0x55, 0x00}},  {7, {0xAA, 0xAA, 0xAA}},
        {8, {0x55, 0x55, 0x55}},  {9, {0x55, 0x55, 0xFF}},
        {10, {0x55, 0xFF, 0x55}}, {11, {0x55, 0xFF, 0xFF}},
        {12, {0xFF, 0x55, 0x55}}, {13, {0xFF, 0x55, 0xFF}},
        {14, {0xFF, 0xFF, 0x55}}, {15, {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.colour));
        EXPECT_EQ(palette_rgb(c.colour), c.rgb);
    }
}

TEST(Screen, PixelsAreRowMajorFromTheTopLeft) {
    // Hosts present pixels() as it is, so (x, y) must sit at y * 640 + x.
    Screen screen;
    screen.set_pixel(639, 0, 3);
    screen.set_pixel(0, 1, 4);
    screen.set_pixel(5, 349, 9);
    const auto pixels = screen.pixels();
    ASSERT_EQ(pixels.size(), std::size_t{640 * 350});
    EXPECT_EQ(pixels[639], 3);
    EXPECT_EQ(pixels[640], 4);
    EXPECT_EQ(pixels[349 * 640 + 5], 9);
    EXPECT_EQ(screen.pixel(5, 349), 9);
    EXPECT_EQ(pixels[0], 0);
}

// Scrolling against a plain picture scrolled by copying pixel rows: after
// every scroll of a sequence of windows, pixel(), pixels() and == see the
// plain picture, whatever order the bands were left in.
TEST(Screen, ScrolledRowsShowWhatCopyingTheRowsWouldShow) {
    constexpr int w = Screen::width;
    constexpr int band = w * Screen::cell_height;
    Screen screen;
    std::vector<std::uint8_t> plain(std::size_t{w} * Screen::height);
    for (int y = 0; y < Screen::height; ++y)
        for (int x = 0; x < w; x += 37) {
            const auto c = static_cast<Color>((x + 3 * y) % 15 + 1);
            screen.set_pixel(x, y, c);
            plain[static_cast<std::size_t>(y * w + x)] = c;
        }
    const struct { int top, bottom; } windows[] = {
        {1, 24}, {22, 24}, {1, 24}, {5, 5}, {1, 25}, {3, 20}, {22, 24}, {25, 25}, {1, 24},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(testing::Message() << "rows " << window.top << ".." << window.bottom);
        // Versions asked for, as a fingerprint asks: the rows' pixels must not care.
        for (int row = 1; row <= Screen::text_rows; ++row) screen.row_version(row);
        screen.scroll_text_rows(window.top, window.bottom);
        auto* top = plain.data() + (window.top - 1) * band;
        std::copy(top + band, top + (window.bottom - window.top + 1) * band, top);
        std::fill(plain.data() + (window.bottom - 1) * band, plain.data() + window.bottom * band, 0);

        int wrong = 0;
        for (int y = 0; y < Screen::height; ++y)
            for (int x = 0; x < w; ++x) wrong += screen.pixel(x, y) != plain[static_cast<std::size_t>(y * w + x)];
        EXPECT_EQ(wrong, 0);

        // A copy settled to screen order and a copy still in band order are
        // the same picture.
        Screen settled = screen;
        const auto pixels = settled.pixels();
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), plain.begin(), plain.end()));
        EXPECT_TRUE(settled == screen);
        settled.set_pixel(w - 1, Screen::height - 1, 15);
        EXPECT_FALSE(settled == screen);
    }
}

TEST(Screen, ScrollingRowsOffTheScreenIsRefused) {
    Screen screen;
    for (const auto& [top, bottom] : {std::pair{0, 24}, std::pair{5, 4}, std::pair{1, 26}})
        EXPECT_THROW(screen.scroll_text_rows(top, bottom), std::out_of_range) << top << ".." << bottom;
}

TEST(Screen, SamePixelsFindsADifferenceAnywhereInTheRun) {
    // By words: eight bytes at a time with a tail one at a time, so a
    // difference at either end of a word or in the tail must show, at any
    // length; and only the count is compared.
    for (const auto same : {same_pixels, same_pixels_by_words}) {
        for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 640u, 643u}) {
            std::vector<std::uint8_t> a(count + 1, 7);
            std::vector<std::uint8_t> b = a;
            b[count] = 9;
            EXPECT_TRUE(same(a.data(), b.data(), count)) << count;
            for (std::size_t at = 0; at < count; ++at) {
                b[at] = 8;
                EXPECT_FALSE(same(a.data(), b.data(), count)) << "byte " << at << " of " << count;
                b[at] = 7;
            }
        }
    }
    // The Screen's own comparison stands on it.
    Screen one;
    Screen two;
    EXPECT_TRUE(one == two);
    two.set_pixel(639, 349, 4);
    EXPECT_FALSE(one == two);
}

TEST(Screen, RowVersionsFollowTheRowsAndChangeWithTheirPixels) {
    Screen screen;
    const auto versions = [&screen] {
        std::vector<std::uint64_t> v;
        for (int row = 1; row <= Screen::text_rows; ++row) v.push_back(screen.row_version(row));
        return v;
    };
    const std::vector<std::uint64_t> blank(Screen::text_rows, 0);
    EXPECT_EQ(versions(), blank) << "a new Screen is blank";
    EXPECT_EQ(screen.pixel(3, 3 * 14), 0);
    EXPECT_EQ(versions(), blank) << "reading changes nothing";

    screen.set_pixel(3, 3 * 14 + 13, 7);  // text row 4
    auto now = versions();
    for (int r = 0; r < Screen::text_rows; ++r) EXPECT_EQ(now[r] != 0, r == 3) << "row " << r + 1;
    const std::uint64_t row_4 = now[3];
    screen.set_pixel(4, 3 * 14, 7);
    EXPECT_NE(screen.row_version(4), row_4) << "written again";

    // Rows 3..24 up by one: each row takes the version of the row that was
    // below it, the new bottom row is blank, rows 1, 2 and 25 keep theirs.
    const auto was = versions();
    screen.scroll_text_rows(3, 24);
    now = versions();
    for (int r = 2; r < 23; ++r) EXPECT_EQ(now[r], was[r + 1]) << "row " << r + 1;
    for (const int r : {0, 1, 24}) EXPECT_EQ(now[r], was[r]) << "row " << r + 1;
    EXPECT_EQ(now[23], 0u);

    // Cleared, every row is blank again (version 0), whatever was asked of
    // it before, and a row written afterwards gets a version of its own.
    const auto scrolled = now;
    screen.fill(0);
    EXPECT_TRUE(screen == Screen{});
    now = versions();
    for (int r = 0; r < Screen::text_rows; ++r) EXPECT_EQ(now[r], 0u) << "row " << r + 1;
    screen.set_pixel(0, 0, 1);
    const std::uint64_t first = screen.row_version(1);
    EXPECT_NE(first, 0u);
    for (const auto v : scrolled) EXPECT_NE(first, v);
    screen.fill(2);
    for (int row = 1; row <= Screen::text_rows; ++row) EXPECT_NE(screen.row_version(row), 0u) << "row " << row;
}

}  // namespace
}  // namespace souradnice
