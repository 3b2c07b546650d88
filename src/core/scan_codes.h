// The codes of a PC keyboard, named once for every layer: the extended keys'
// scan codes (the second byte of a two-byte key text) and the control codes
// that keys type. The keymap makes them, the services read them, key scripts
// and tests name them.
#pragma once

#include <array>
#include <cstdint>

namespace souradnice {

namespace scan {

inline constexpr std::uint8_t alt_escape = 1;
inline constexpr std::uint8_t ctrl_2 = 3;  // the NUL key
inline constexpr std::uint8_t alt_backspace = 14;
inline constexpr std::uint8_t shift_tab = 15;
inline constexpr std::uint8_t alt_left_bracket = 26;
inline constexpr std::uint8_t alt_right_bracket = 27;
inline constexpr std::uint8_t alt_enter = 28;
inline constexpr std::uint8_t alt_semicolon = 39;
inline constexpr std::uint8_t alt_apostrophe = 40;
inline constexpr std::uint8_t alt_grave = 41;
inline constexpr std::uint8_t alt_backslash = 43;
inline constexpr std::uint8_t alt_comma = 51;
inline constexpr std::uint8_t alt_period = 52;
inline constexpr std::uint8_t alt_slash = 53;
inline constexpr std::uint8_t alt_keypad_multiply = 55;
inline constexpr std::uint8_t f1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t alt_keypad_minus = 74;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t keypad5 = 76;  // the centre key with Num Lock off
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t alt_keypad_plus = 78;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t ins = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t shift_f1 = 84;  // Shift+F1..F10 are 84..93
inline constexpr std::uint8_t ctrl_f1 = 94;   // Ctrl+F1..F10 are 94..103
inline constexpr std::uint8_t alt_f1 = 104;   // Alt+F1..F10 are 104..113
inline constexpr std::uint8_t ctrl_print_screen = 114;
inline constexpr std::uint8_t ctrl_left = 115;
inline constexpr std::uint8_t ctrl_right = 116;
inline constexpr std::uint8_t ctrl_end = 117;
inline constexpr std::uint8_t ctrl_page_down = 118;
inline constexpr std::uint8_t ctrl_home = 119;
inline constexpr std::uint8_t alt_1 = 120;  // Alt+1..Alt+9 are 120..128
inline constexpr std::uint8_t alt_0 = 129;
inline constexpr std::uint8_t alt_minus = 130;
inline constexpr std::uint8_t alt_equals = 131;
inline constexpr std::uint8_t ctrl_page_up = 132;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
inline constexpr std::uint8_t shift_f11 = 135;
inline constexpr std::uint8_t shift_f12 = 136;
inline constexpr std::uint8_t ctrl_f11 = 137;
inline constexpr std::uint8_t ctrl_f12 = 138;
inline constexpr std::uint8_t alt_f11 = 139;
inline constexpr std::uint8_t alt_f12 = 140;
inline constexpr std::uint8_t ctrl_up = 141;
inline constexpr std::uint8_t ctrl_keypad_minus = 142;
inline constexpr std::uint8_t ctrl_keypad5 = 143;
inline constexpr std::uint8_t ctrl_keypad_plus = 144;
inline constexpr std::uint8_t ctrl_down = 145;
inline constexpr std::uint8_t ctrl_ins = 146;
inline constexpr std::uint8_t ctrl_del = 147;
inline constexpr std::uint8_t ctrl_tab = 148;
inline constexpr std::uint8_t ctrl_keypad_divide = 149;
inline constexpr std::uint8_t ctrl_keypad_multiply = 150;
inline constexpr std::uint8_t alt_home = 151;
inline constexpr std::uint8_t alt_up = 152;
inline constexpr std::uint8_t alt_page_up = 153;
inline constexpr std::uint8_t alt_left = 155;
inline constexpr std::uint8_t alt_right = 157;
inline constexpr std::uint8_t alt_end = 159;
inline constexpr std::uint8_t alt_down = 160;
inline constexpr std::uint8_t alt_page_down = 161;
inline constexpr std::uint8_t alt_ins = 162;
inline constexpr std::uint8_t alt_del = 163;
inline constexpr std::uint8_t alt_keypad_divide = 164;
inline constexpr std::uint8_t alt_tab = 165;
inline constexpr std::uint8_t alt_keypad_enter = 166;

// Alt with the letter keys A..Z, by their place on the US layout.
inline constexpr std::array<std::uint8_t, 26> alt_letter{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

// F1..F12 with no shift, Shift, Ctrl or Alt: F1..F10 run on from the first,
// F11 and F12 have codes of their own.
constexpr std::uint8_t function_key(int n, std::uint8_t f1_code, std::uint8_t f11_code,
                                    std::uint8_t f12_code) {
    return n <= 10 ? static_cast<std::uint8_t>(f1_code + n - 1) : n == 11 ? f11_code : f12_code;
}

}  // namespace scan

// Control codes: what Ctrl with a letter types (Ctrl+A is 1 ... Ctrl+Z is
// 26), and the keys that type one.
namespace control {

inline constexpr std::uint8_t ctrl_b = 2;
inline constexpr std::uint8_t ctrl_c = 3;
inline constexpr std::uint8_t ctrl_e = 5;
inline constexpr std::uint8_t ctrl_f = 6;
inline constexpr std::uint8_t bell = 7;  // Ctrl+G
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t line_feed = 10;  // Ctrl+Enter, Ctrl+J
inline constexpr std::uint8_t ctrl_k = 11;
inline constexpr std::uint8_t ctrl_l = 12;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t ctrl_n = 14;
inline constexpr std::uint8_t ctrl_r = 18;
inline constexpr std::uint8_t ctrl_t = 20;
inline constexpr std::uint8_t ctrl_u = 21;
inline constexpr std::uint8_t escape = 27;  // also Ctrl+[
inline constexpr std::uint8_t ctrl_backslash = 28;
inline constexpr std::uint8_t ctrl_right_bracket = 29;
inline constexpr std::uint8_t ctrl_6 = 30;
inline constexpr std::uint8_t ctrl_minus = 31;
inline constexpr std::uint8_t ctrl_backspace = 127;

constexpr std::uint8_t ctrl_letter(char upper) { return static_cast<std::uint8_t>(upper - 'A' + 1); }

}  // namespace control

}  // namespace souradnice
