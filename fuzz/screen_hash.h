// A fingerprint of a whole Screen, so the fuzz targets can compare the screens
// of two runs at every step without keeping copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/screen.h"

namespace souradnice {

// Eight pixels at a time.
inline std::uint64_t screen_hash(const Screen& screen) {
    const auto pixels = screen.pixels();
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, pixels.data() + i, 8);
        h = (h ^ word) * 0x9e3779b97f4a7c15u;
        h ^= h >> 29;
    }
    return h;
}

}  // namespace souradnice
