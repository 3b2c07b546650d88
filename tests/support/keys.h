// The keys the line editor tests type by name.
#pragma once

#include "services/keyboard.h"

namespace souradnice::testing::keys {

// Character keys: their codes.
inline constexpr KeyEvent ctrl_c = KeyEvent::character(3);
inline constexpr KeyEvent backspace = KeyEvent::character(8);
inline constexpr KeyEvent tab = KeyEvent::character(9);
inline constexpr KeyEvent enter = KeyEvent::character(13);
inline constexpr KeyEvent ctrl_t = KeyEvent::character(20);
inline constexpr KeyEvent esc = KeyEvent::character(27);

// Extended keys: their scan codes.
inline constexpr KeyEvent alt_enter = KeyEvent::extended(28);
inline constexpr KeyEvent f1 = KeyEvent::extended(59);
inline constexpr KeyEvent home = KeyEvent::extended(71);
inline constexpr KeyEvent up = KeyEvent::extended(72);
inline constexpr KeyEvent page_up = KeyEvent::extended(73);
inline constexpr KeyEvent left = KeyEvent::extended(75);
inline constexpr KeyEvent right = KeyEvent::extended(77);
inline constexpr KeyEvent end = KeyEvent::extended(79);
inline constexpr KeyEvent ins = KeyEvent::extended(82);
inline constexpr KeyEvent del = KeyEvent::extended(83);
inline constexpr KeyEvent ctrl_left = KeyEvent::extended(115);
inline constexpr KeyEvent ctrl_right = KeyEvent::extended(116);
inline constexpr KeyEvent ctrl_end = KeyEvent::extended(117);

}  // namespace souradnice::testing::keys
