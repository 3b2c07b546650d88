// Class codes: a time of day written HH:MM:SS.CC. Given to a host in place of
// its clock, it fixes the seed of every reading pass, so everyone who starts
// with the same code sees the same points in the same order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace souradnice {

// "08:15:30.25" → {8, 15, 30, 25}; nullopt unless the text has exactly that
// shape, two digits each, hours to 23, minutes and seconds to 59.
std::optional<TimeOfDay> parse_class_code(std::string_view text);

// The code written back as HH:MM:SS.CC.
std::string format_class_code(const TimeOfDay& time);

}  // namespace souradnice
