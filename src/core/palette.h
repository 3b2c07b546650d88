// The 16 colours as a monitor shows them. Hosts, the replay tool's PNG and
// the page all turn indices into RGB through this one table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/screen.h"

namespace souradnice {

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The EGA default palette: index -> EGA value -> RGB.
Rgb palette_rgb(Color c);

// 0xAARRGGBB with full alpha, the layout of SDL's and Windows' 32-bit pixels.
std::uint32_t palette_argb(Color c);

// The whole Screen as R, G, B, A bytes per pixel (a canvas's ImageData);
// out holds 4 * width * height bytes.
void to_rgba(const Screen& screen, std::span<std::uint8_t> out);

}  // namespace souradnice
