// Texts and rows that more than one of the drill's screens write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/context.h"

namespace souradnice {

inline constexpr std::string_view title_text = "* PRAVOÚHLÁ SOUSTAVA SOUŘADNIC V ROVINĚ *";
inline constexpr std::string_view asterisk_row = "*****************************************";

// One row: to the column, then the text (UTF-8 here, code page 852 on the
// screen) and the end of the line.
void print_row(Services& s, std::int16_t column, std::string_view utf8);

// "[ 3;-5]": both coordinates in their string form.
std::string coordinates_label(float x, float y);

}  // namespace souradnice
