#include "services/random.h"

#include <cstdint>
#include <cstring>

namespace souradnice {

namespace {

constexpr std::uint32_t state_mask = 0xFFFFFF;  // the generator keeps 24 bits
constexpr std::uint64_t multiplier = 0xFD43FD;
constexpr std::uint64_t increment = 0xC39EC3;
constexpr float state_scale = 16777216.0f;  // 2^24

float step(std::uint32_t& state) {
    state = static_cast<std::uint32_t>((state * multiplier + increment) & state_mask);
    // A 24-bit integer over 2^24 is exact in single precision.
    return static_cast<float>(state) / state_scale;
}

}  // namespace

float timer_seconds(Services& s) {
    const TimeOfDay t = s.platform.time_of_day();
    const int hundredths = hundredths_since_midnight(t);
    // Rounding twice (to double, then to single) still gives the single
    // nearest to hundredths / 100: that quotient is either exact in single
    // precision (a multiple of 1/4) or lies far further from a midpoint
    // between two singles than one ulp of a double.
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

void seed_random(Services& s, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);  // no std::bit_cast in every toolchain
    const auto w3 = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
    const auto w2 = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
    const std::uint32_t w = w2 ^ w3;
    // Only the upper 16 bits are replaced; the low 8 carry over from the
    // last value drawn, so equal clock readings can still give new points.
    s.random_state = (w << 8) | (s.random_state & 0xFF);
}

float random_unit(Services& s) { return step(s.random_state); }

float RandomLookahead::next() { return step(state_); }

}  // namespace souradnice
