// Numbers as the drill shows them, and the byte strings it builds labels from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/context.h"

namespace souradnice {

inline constexpr std::size_t max_string_length = 32767;

// The string form: sign position (blank or '-'), then the digits.
std::string number_to_text(float value);

// The print form (string form and one blank) at the cursor, then end_line.
void print_number(Services& s, float value);

// a followed by b; longer than max_string_length is "Illegal function call".
std::string concat(std::string_view a, std::string_view b);

// At most length bytes of s from 1-based start.
std::string substring(std::string_view s, std::int16_t start, std::int16_t length);

}  // namespace souradnice
