// Texts and rows that more than one of the drill's screens write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/cp852.h"
#include "services/context.h"

namespace souradnice {

inline constexpr Cp852View title_text = "* PRAVOÚHLÁ SOUSTAVA SOUŘADNIC V ROVINĚ *"_cp852;
inline constexpr Cp852View asterisk_row = "*****************************************"_cp852;

// One row: to the column, then the text and the end of the line.
void print_row(Services& s, std::int16_t column, Cp852View text);

// "[ 3;-5]": both coordinates in their string form.
std::string coordinates_label(float x, float y);

}  // namespace souradnice
