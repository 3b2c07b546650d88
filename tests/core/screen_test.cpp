#include <gtest/gtest.h>

#include "core/palette.h"

namespace souradnice {
namespace {

TEST(Palette, EveryColourHasItsEgaValueAndRgb) {
    struct Case {
        Color colour;
        std::uint8_t ega;
        Rgb rgb;
    };
    // Each channel is 55h for its lower-case bit plus AAh for its upper-case bit.
    const Case cases[] = {
        {0, 0x00, {0x00, 0x00, 0x00}},  {1, 0x01, {0x00, 0x00, 0xAA}},
        {2, 0x02, {0x00, 0xAA, 0x00}},  {3, 0x03, {0x00, 0xAA, 0xAA}},
        {4, 0x04, {0xAA, 0x00, 0x00}},  {5, 0x05, {0xAA, 0x00, 0xAA}},
        {6, 0x14, {0xAA, 0x55, 0x00}},  {7, 0x07, {0xAA, 0xAA, 0xAA}},
        {8, 0x38, {0x55, 0x55, 0x55}},  {9, 0x39, {0x55, 0x55, 0xFF}},
        {10, 0x3A, {0x55, 0xFF, 0x55}}, {11, 0x3B, {0x55, 0xFF, 0xFF}},
        {12, 0x3C, {0xFF, 0x55, 0x55}}, {13, 0x3D, {0xFF, 0x55, 0xFF}},
        {14, 0x3E, {0xFF, 0xFF, 0x55}}, {15, 0x3F, {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.colour));
        EXPECT_EQ(ega_value(c.colour), c.ega);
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

}  // namespace
}  // namespace souradnice
