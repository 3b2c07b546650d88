#include "services/screen.h"

namespace souradnice {

std::uint8_t ega_value(Color c) {
    static constexpr std::array<std::uint8_t, 16> values = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    };
    return values[c & 15];
}

Rgb palette_rgb(Color c) {
    // Bits 5..0 are r g b R G B: lower-case bits weigh 55h, upper-case AAh.
    const std::uint8_t v = ega_value(c);
    auto channel = [v](int low_bit, int high_bit) {
        return static_cast<std::uint8_t>(0x55 * ((v >> low_bit) & 1) + 0xAA * ((v >> high_bit) & 1));
    };
    return {channel(5, 2), channel(4, 1), channel(3, 0)};
}

}  // namespace souradnice
