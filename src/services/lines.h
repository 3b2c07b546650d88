#pragma once

#include <cstdint>

#include "services/context.h"

namespace souradnice {

// One solid segment. color -1 is the current foreground colour.
void draw_line(Services& s, PixelPoint from, PixelPoint to, std::int16_t color);

}  // namespace souradnice
