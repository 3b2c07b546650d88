// The clock and the 24-bit random source.
#pragma once

#include <cstdint>

#include "services/context.h"

namespace souradnice {

float timer_seconds(Services& s);
void seed_random(Services& s, double value);
float random_unit(Services& s);

// The values the random source would give next, drawn from a copy of its
// state: the source itself stays where it is.
class RandomLookahead {
public:
    explicit RandomLookahead(const Services& s) : state_(s.random_state) {}
    float next();

private:
    std::uint32_t state_;
};

}  // namespace souradnice
