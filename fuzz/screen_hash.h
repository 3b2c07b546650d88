// A fingerprint of a whole Screen, so the fuzz targets can compare the screens
// of two runs at every step without keeping copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/screen.h"

namespace souradnice {

// Over every 64-pixel block that is not all black: the block's eight words
// times eight odd constants, its place and a final mix, summed. Equal
// screens give equal fingerprints; a black block costs one test, and most of
// a screen is black, so this runs at nearly the speed of reading it. Out of
// line, so that the fuzz build can leave it without instrumentation
// (coverage_ignore.txt, sanitize_ignore.txt).
[[gnu::noinline]] inline std::uint64_t screen_hash(
    const Screen& screen) {
    constexpr std::size_t size = std::size_t{Screen::width} * Screen::height;
    constexpr std::size_t block = 64;
    static_assert(size % block == 0);
    constexpr std::uint64_t keys[block / 8] = {
        0x9e3779b97f4a7c15u, 0xc2b2ae3d27d4eb4fu, 0x165667b19e3779f9u, 0xd6e8feb86659fd93u,
        0xff51afd7ed558ccdu, 0xc4ceb9fe1a85ec53u, 0x94d049bb133111ebu, 0xbf58476d1ce4e5b9u,
    };
    const std::uint8_t* pixels = screen.pixels().data();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; i += block) {
        std::uint64_t w[block / 8];
        __builtin_memcpy(w, pixels + i, block);
        if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) continue;
        std::uint64_t x = i;
        for (std::size_t k = 0; k < block / 8; ++k) x += w[k] * keys[k];
        x = (x ^ (x >> 31)) * 0xbf58476d1ce4e5b9u;
        sum += x ^ (x >> 29);
    }
    sum = (sum ^ (sum >> 31)) * 0x94d049bb133111ebu;
    return sum ^ (sum >> 29);
}

}  // namespace souradnice
