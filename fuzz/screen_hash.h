// Fingerprints of whole Screens, so the fuzz targets can compare the screens
// of two runs at every step without keeping copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/screen.h"

namespace souradnice {

// One text row's 14 pixel rows: over every 64-pixel block that is not all
// black, the block's eight words times eight odd constants, its place and a
// final mix, summed. A black block costs one test, and most of a screen is
// black, so this runs at nearly the speed of reading the pixels. Out of line,
// so that the fuzz build can leave it without instrumentation
// (coverage_ignore.txt, sanitize_ignore.txt).
[[gnu::noinline]] inline std::uint64_t text_row_hash(const std::uint8_t* pixels) {
    constexpr std::size_t band = std::size_t{Screen::width} * Screen::cell_height;
    constexpr std::size_t block = 64;
    static_assert(band % block == 0);
    constexpr std::uint64_t keys[block / 8] = {
        0x9e3779b97f4a7c15u, 0xc2b2ae3d27d4eb4fu, 0x165667b19e3779f9u, 0xd6e8feb86659fd93u,
        0xff51afd7ed558ccdu, 0xc4ceb9fe1a85ec53u, 0x94d049bb133111ebu, 0xbf58476d1ce4e5b9u,
    };
    std::uint64_t sum = 0;
    for (std::size_t j = 0; j < band; j += block) {
        std::uint64_t w[block / 8];
        __builtin_memcpy(w, pixels + j, block);
        if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) continue;
        std::uint64_t x = j;
        for (std::size_t k = 0; k < block / 8; ++k) x += w[k] * keys[k];
        x = (x ^ (x >> 31)) * 0xbf58476d1ce4e5b9u;
        sum += x ^ (x >> 29);
    }
    return sum;
}

// The fingerprint of a screen from the hashes of its 25 text rows, top first.
inline std::uint64_t combine_rows(const std::uint64_t* row_hashes) {
    std::uint64_t sum = 0;
    for (std::uint64_t r = 0; r < Screen::text_rows; ++r) {
        const std::uint64_t x = (row_hashes[r] ^ (r + 1)) * 0x94d049bb133111ebu;
        sum += x ^ (x >> 29);
    }
    sum = (sum ^ (sum >> 31)) * 0xbf58476d1ce4e5b9u;
    return sum ^ (sum >> 29);
}

// A fingerprint of the Screen as it is, reading every row.
inline std::uint64_t screen_hash(const Screen& screen) {
    std::array<std::uint64_t, Screen::text_rows> rows;
    for (int r = 0; r < Screen::text_rows; ++r)
        rows[static_cast<std::size_t>(r)] = text_row_hash(screen.line(r * Screen::cell_height));
    return combine_rows(rows.data());
}

// Fingerprints of one Screen as it changes, equal to screen_hash: a row known
// blank (version 0) is not read, nor is a row whose version was seen last
// time, at its place or one row lower (the window scrolled).
class ScreenFingerprint {
public:
    std::uint64_t of(const Screen& screen) {
        std::array<Seen, Screen::text_rows> now;
        std::array<std::uint64_t, Screen::text_rows> hashes;
        for (std::size_t r = 0; r < now.size(); ++r) {
            const int row = static_cast<int>(r) + 1;
            now[r].version = screen.row_version(row);
            now[r].hash = hashes[r] = known(r, now[r].version, screen, row);
        }
        seen_ = now;
        any_ = true;
        return combine_rows(hashes.data());
    }

private:
    struct Seen {
        std::uint64_t version = 0;
        std::uint64_t hash = 0;
    };

    std::uint64_t known(std::size_t r, std::uint64_t version, const Screen& screen, int row) const {
        if (version == 0) return 0;  // what text_row_hash gives for a blank row
        if (any_) {
            if (seen_[r].version == version) return seen_[r].hash;
            if (r + 1 < seen_.size() && seen_[r + 1].version == version) return seen_[r + 1].hash;
            for (const Seen& s : seen_)
                if (s.version == version) return s.hash;
        }
        return text_row_hash(screen.line((row - 1) * Screen::cell_height));
    }

    std::array<Seen, Screen::text_rows> seen_{};
    bool any_ = false;
};

}  // namespace souradnice
