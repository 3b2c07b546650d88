// The clock, the 24-bit random source and the conversions to integers.
#pragma once

#include <cstdint>

#include "services/context.h"

namespace souradnice {

float timer_seconds(Services& s);
void seed_random(Services& s, double value);
float random_unit(Services& s);

float floor_int(float value);
double floor_int(double value);

// Nearest integer, halves to even; outside 16 bits or NaN is "Overflow".
std::int16_t round_int(double value);

}  // namespace souradnice
