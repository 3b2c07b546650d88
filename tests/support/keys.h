// The keys the line editor tests type by name.
#pragma once

#include "core/keyboard.h"
#include "core/scan_codes.h"

namespace souradnice::testing::keys {

// Character keys: their codes.
inline constexpr KeyEvent ctrl_c = KeyEvent::character(control::ctrl_c);
inline constexpr KeyEvent backspace = KeyEvent::character(control::backspace);
inline constexpr KeyEvent tab = KeyEvent::character(control::tab);
// Enter is a character key, while alt_enter below is built from a scan code. A test that needs
// both must compare whole events, not their codes alone.
inline constexpr KeyEvent enter = KeyEvent::character(control::enter);
inline constexpr KeyEvent ctrl_t = KeyEvent::character(control::ctrl_t);
inline constexpr KeyEvent esc = KeyEvent::character(control::escape);

// Extended keys: their scan codes.
inline constexpr KeyEvent alt_enter = KeyEvent::extended(scan::alt_enter);
inline constexpr KeyEvent f1 = KeyEvent::extended(scan::f1);
inline constexpr KeyEvent home = KeyEvent::extended(scan::home);
inline constexpr KeyEvent up = KeyEvent::extended(scan::up);
inline constexpr KeyEvent page_up = KeyEvent::extended(scan::page_up);
inline constexpr KeyEvent left = KeyEvent::extended(scan::left);
inline constexpr KeyEvent right = KeyEvent::extended(scan::right);
inline constexpr KeyEvent end = KeyEvent::extended(scan::end);
inline constexpr KeyEvent ins = KeyEvent::extended(scan::ins);
// An extended key, unlike backspace: the two deleting keys reach the editor as different kinds of
// event.
inline constexpr KeyEvent del = KeyEvent::extended(scan::del);
// A Ctrl combination has a scan code of its own instead of a modifier flag on the plain arrow, so
// each one needs its own constant here.
inline constexpr KeyEvent ctrl_left = KeyEvent::extended(scan::ctrl_left);
inline constexpr KeyEvent ctrl_right = KeyEvent::extended(scan::ctrl_right);
inline constexpr KeyEvent ctrl_end = KeyEvent::extended(scan::ctrl_end);

}  // namespace souradnice::testing::keys
