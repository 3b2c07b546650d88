// The 8x14 glyph of every code page 852 byte. Row i of byte b is
// glyph_set[b][i]; bit 7 is the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace souradnice {

using Glyph = std::array<std::uint8_t, 14>;
extern const std::array<Glyph, 256> glyph_set;

}  // namespace souradnice
