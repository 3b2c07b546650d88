/*
 * Works out the 16 colours at compile time and answers every conversion from that one table.
 * to_rgba reads the picture through pixels(), so its rows come in screen order.
 */
#include "core/palette.h"

namespace souradnice {
namespace {

constexpr std::array<std::uint8_t, 16> ega_values = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

// Bits 5..0 are r g b R G B: lower-case bits weigh 55h, upper-case AAh.
constexpr Rgb rgb_of(std::uint8_t v) {
    // Value 14h has bits 4 and 2 set: red gets AAh, green 55h and blue 0. Both bits of a channel
    // together give FFh, which still fits the byte.
    auto channel = [v](int low_bit, int high_bit) {
        return static_cast<std::uint8_t>(0x55 * ((v >> low_bit) & 1) + 0xAA * ((v >> high_bit) & 1));
    };
    return {channel(5, 2), channel(4, 1), channel(3, 0)};
}

constexpr std::array<Rgb, 16> make_table() {
    std::array<Rgb, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = rgb_of(ega_values[i]);
    return table;
}

constexpr std::array<Rgb, 16> rgb_table = make_table();

}  // namespace

Rgb palette_rgb(Color c) { return rgb_table[c & 15]; }

std::uint32_t palette_argb(Color c) {
    const Rgb rgb = palette_rgb(c);
    return 0xFF000000u | (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
}

void to_rgba(const Screen& screen, std::span<std::uint8_t> out) {
    const auto pixels = screen.pixels();
    // Stops before a pixel that would not fit whole: 10 bytes of out take two pixels and keep
    // their last two bytes.
    for (std::size_t i = 0; i < pixels.size() && 4 * i + 3 < out.size(); ++i) {
        const Rgb c = palette_rgb(pixels[i]);
        out[4 * i] = c.r;
        out[4 * i + 1] = c.g;
        out[4 * i + 2] = c.b;
        out[4 * i + 3] = 255;
    }
}

}  // namespace souradnice
