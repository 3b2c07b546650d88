// The byte strings the drill builds its labels from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace souradnice {

inline constexpr std::size_t max_string_length = 32767;

// a followed by b; longer than max_string_length is "Illegal function call".
std::string concat(std::string_view a, std::string_view b);

// At most length bytes of s from 1-based start.
std::string substring(std::string_view s, std::int16_t start, std::int16_t length);

}  // namespace souradnice
