// A fingerprint of a whole Screen, so the fuzz targets can compare the screens
// of two runs at every step without keeping copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/screen.h"

namespace souradnice {

// Eight pixels at a time, in four independent lanes so that the multiplies
// overlap. Out of line and without address checks: it reads only the Screen's
// own pixels, and the fuzz build leaves its loop uninstrumented.
[[gnu::noinline]] __attribute__((no_sanitize("address"))) inline std::uint64_t screen_hash(
    const Screen& screen) {
    constexpr std::size_t size = std::size_t{Screen::width} * Screen::height;
    static_assert(size % 32 == 0);
    const std::uint8_t* pixels = screen.pixels().data();
    std::uint64_t lane[4] = {1, 2, 3, 4};
    for (std::size_t i = 0; i < size; i += 32) {
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint64_t word;
            __builtin_memcpy(&word, pixels + i + 8 * k, 8);
            lane[k] = (lane[k] ^ word) * 0x9e3779b97f4a7c15u;
            lane[k] ^= lane[k] >> 29;
        }
    }
    std::uint64_t h = 0;
    for (const std::uint64_t l : lane) {
        h = (h ^ l) * 0xbf58476d1ce4e5b9u;
        h ^= h >> 31;
    }
    return h;
}

}  // namespace souradnice
