// Numbers as the drill shows them, and its conversions to integers.
#pragma once

#include <cstdint>
#include <string>

#include "services/context.h"

namespace souradnice {

// The string form: sign position (blank or '-'), then the digits.
std::string number_to_text(float value);

// The print form (string form and one blank) at the cursor, then end_line.
void print_number(Services& s, float value);

float floor_int(float value);
double floor_int(double value);

// Nearest integer, halves to even; outside 16 bits or NaN is "Overflow".
std::int16_t round_int(double value);

}  // namespace souradnice
