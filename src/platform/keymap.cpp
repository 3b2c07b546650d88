/*
 * Decides for each key press whether it counts as a key event or as typed text, and builds the
 * events. One table, indexed by PcKey, holds what each key gives plain and with Shift, Ctrl or
 * Alt; produces_text reads a row's group, and translate_key picks one of its four columns.
 * PressTranslator applies both to hosts that send a key-down and its text apart, remembering
 * between the two calls whether the text must be dropped. Its static press does the same for hosts
 * that deliver both together and needs no memory.
 */
#include "platform/keymap.h"

#include <array>

#include "core/cp852.h"
#include "core/scan_codes.h"

namespace souradnice {
namespace {

// What one column of the PC's key tables gives for a key.
struct Out {
    // none must stay the default, since a value-initialised Out such as N stands for "no event".
    enum class Kind : std::uint8_t { none, character, extended, ctrl_break };
    Kind kind = Kind::none;
    std::uint8_t code = 0;
};

constexpr Out N{};
constexpr Out B{Out::Kind::ctrl_break, 0};
// The cast keeps only the low eight bits, so a code or scan code above 255 would be cut without a
// warning.
constexpr Out C(int code) { return {Out::Kind::character, static_cast<std::uint8_t>(code)}; }
constexpr Out E(int scan) { return {Out::Kind::extended, static_cast<std::uint8_t>(scan)}; }

// Read only by produces_text. typing and keypad_operator type text whenever Ctrl and Alt are up,
// keypad_number depends on Num Lock and Shift, and other never types.
enum class Group : std::uint8_t { other, typing, keypad_number, keypad_operator };

// One row per PcKey, in its order. The PC looks at Alt first, then Ctrl, then
// Shift; a keypad number key with Num Lock off (or Shift on top of Num Lock)
// is a cursor key and takes the plain column.
struct Row {
    // Repeats the row's own index, so that rows_in_key_order can compare the two when compiling.
    PcKey key;
    const char* dom_code;
    Group group;
    Out plain, shift, ctrl, alt;
};

// Relies on a to z standing together in PcKey: c has index 2, which gives 'A' + 2 = 'C' for the
// Ctrl code and entry 2 of alt_letter for the scan code.
constexpr Row letter(PcKey key, const char* dom) {
    const int index = static_cast<int>(key) - static_cast<int>(PcKey::a);
    return {key, dom, Group::typing, N, N, C(control::ctrl_letter(static_cast<char>('A' + index))),
            E(scan::alt_letter[static_cast<std::size_t>(index)])};
}
// The plain and Shift columns stay empty because translate_key returns before reading them:
// without Ctrl or Alt these keys come as text.
constexpr Row typing(PcKey key, const char* dom, Out ctrl, Out alt) {
    return {key, dom, Group::typing, N, N, ctrl, alt};
}
// Zero stands after nine in PcKey, as it does on the keyboard, so digit0 gives n = 9 and the code
// alt_1 + 9.
constexpr Row digit(PcKey key, const char* dom, Out ctrl) {
    const int n = static_cast<int>(key) - static_cast<int>(PcKey::digit1);  // 1..9, then 0
    return typing(key, dom, ctrl, E(scan::alt_1 + n));
}
// The Shift column repeats the plain one because it is read when Shift and Num Lock are both on,
// and the key is then a cursor key.
constexpr Row keypad(PcKey key, const char* dom, int plain, int ctrl) {
    return {key, dom, Group::keypad_number, E(plain), E(plain), E(ctrl), N};
}
// Needs f1 to f12 to stand together in PcKey; n runs from 1 to 12 and picks the code in each of
// the four runs.
constexpr Row function_key(PcKey key, const char* dom) {
    using namespace scan;
    const int n = static_cast<int>(key) - static_cast<int>(PcKey::f1) + 1;
    return {key, dom, Group::other, E(scan::function_key(n, f1, f11, f12)),
            E(scan::function_key(n, shift_f1, shift_f11, shift_f12)),
            E(scan::function_key(n, ctrl_f1, ctrl_f11, ctrl_f12)),
            E(scan::function_key(n, alt_f1, alt_f11, alt_f12))};
}
constexpr Row other(PcKey key, const char* dom, Out plain, Out shift, Out ctrl, Out alt) {
    return {key, dom, Group::other, plain, shift, ctrl, alt};
}
constexpr Row modifier(PcKey key, const char* dom) { return {key, dom, Group::other, N, N, N, N}; }

using K = PcKey;
using namespace scan;
namespace ctl = control;
// The position of a row is its address: row_of uses the key's number as the index, so a new key
// needs its row at the same place as in PcKey. The last four values of a full row are plain,
// Shift, Ctrl and Alt.
constexpr std::array rows{
    letter(K::a, "KeyA"), letter(K::b, "KeyB"), letter(K::c, "KeyC"), letter(K::d, "KeyD"),
    letter(K::e, "KeyE"), letter(K::f, "KeyF"), letter(K::g, "KeyG"), letter(K::h, "KeyH"),
    letter(K::i, "KeyI"), letter(K::j, "KeyJ"), letter(K::k, "KeyK"), letter(K::l, "KeyL"),
    letter(K::m, "KeyM"), letter(K::n, "KeyN"), letter(K::o, "KeyO"), letter(K::p, "KeyP"),
    letter(K::q, "KeyQ"), letter(K::r, "KeyR"), letter(K::s, "KeyS"), letter(K::t, "KeyT"),
    letter(K::u, "KeyU"), letter(K::v, "KeyV"), letter(K::w, "KeyW"), letter(K::x, "KeyX"),
    letter(K::y, "KeyY"), letter(K::z, "KeyZ"),
    // Ctrl+2 is the NUL key, which can only come as an extended code.
    digit(K::digit1, "Digit1", N), digit(K::digit2, "Digit2", E(ctrl_2)),
    digit(K::digit3, "Digit3", N), digit(K::digit4, "Digit4", N),
    digit(K::digit5, "Digit5", N), digit(K::digit6, "Digit6", C(ctl::ctrl_6)),
    digit(K::digit7, "Digit7", N), digit(K::digit8, "Digit8", N),
    digit(K::digit9, "Digit9", N), digit(K::digit0, "Digit0", N),
    typing(K::minus, "Minus", C(ctl::ctrl_minus), E(alt_minus)),
    typing(K::equals, "Equal", N, E(alt_equals)),
    typing(K::left_bracket, "BracketLeft", C(ctl::escape), E(alt_left_bracket)),
    typing(K::right_bracket, "BracketRight", C(ctl::ctrl_right_bracket), E(alt_right_bracket)),
    typing(K::backslash, "Backslash", C(ctl::ctrl_backslash), E(alt_backslash)),
    typing(K::semicolon, "Semicolon", N, E(alt_semicolon)),
    typing(K::apostrophe, "Quote", N, E(alt_apostrophe)),
    typing(K::grave, "Backquote", N, E(alt_grave)), typing(K::comma, "Comma", N, E(alt_comma)),
    typing(K::period, "Period", N, E(alt_period)), typing(K::slash, "Slash", N, E(alt_slash)),
    typing(K::space, "Space", C(' '), C(' ')),
    typing(K::intl_backslash, "IntlBackslash", N, N),
    other(K::enter, "Enter", C(ctl::enter), C(ctl::enter), C(ctl::line_feed), E(alt_enter)),
    other(K::backspace, "Backspace", C(ctl::backspace), C(ctl::backspace), C(ctl::ctrl_backspace),
          E(alt_backspace)),
    other(K::tab, "Tab", C(ctl::tab), E(shift_tab), E(ctrl_tab), E(alt_tab)),
    other(K::escape, "Escape", C(ctl::escape), C(ctl::escape), C(ctl::escape), E(alt_escape)),
    other(K::insert, "Insert", E(ins), E(ins), E(ctrl_ins), E(alt_ins)),
    other(K::del, "Delete", E(del), E(del), E(ctrl_del), E(alt_del)),
    other(K::home, "Home", E(home), E(home), E(ctrl_home), E(alt_home)),
    other(K::end, "End", E(end), E(end), E(ctrl_end), E(alt_end)),
    other(K::page_up, "PageUp", E(page_up), E(page_up), E(ctrl_page_up), E(alt_page_up)),
    other(K::page_down, "PageDown", E(page_down), E(page_down), E(ctrl_page_down), E(alt_page_down)),
    other(K::left, "ArrowLeft", E(left), E(left), E(ctrl_left), E(alt_left)),
    other(K::right, "ArrowRight", E(right), E(right), E(ctrl_right), E(alt_right)),
    other(K::up, "ArrowUp", E(up), E(up), E(ctrl_up), E(alt_up)),
    other(K::down, "ArrowDown", E(down), E(down), E(ctrl_down), E(alt_down)),
    // Alt with keypad digits composes a character code on a PC; not supported.
    keypad(K::keypad0, "Numpad0", ins, ctrl_ins), keypad(K::keypad1, "Numpad1", end, ctrl_end),
    keypad(K::keypad2, "Numpad2", down, ctrl_down),
    keypad(K::keypad3, "Numpad3", page_down, ctrl_page_down),
    keypad(K::keypad4, "Numpad4", left, ctrl_left),
    keypad(K::keypad5, "Numpad5", keypad5, ctrl_keypad5),
    keypad(K::keypad6, "Numpad6", right, ctrl_right), keypad(K::keypad7, "Numpad7", home, ctrl_home),
    keypad(K::keypad8, "Numpad8", up, ctrl_up), keypad(K::keypad9, "Numpad9", page_up, ctrl_page_up),
    keypad(K::keypad_period, "NumpadDecimal", del, ctrl_del),
    other(K::keypad_enter, "NumpadEnter", C(ctl::enter), C(ctl::enter), C(ctl::line_feed),
          E(alt_keypad_enter)),
    Row{K::keypad_plus, "NumpadAdd", Group::keypad_operator, N, N, E(ctrl_keypad_plus),
        E(alt_keypad_plus)},
    Row{K::keypad_minus, "NumpadSubtract", Group::keypad_operator, N, N, E(ctrl_keypad_minus),
        E(alt_keypad_minus)},
    Row{K::keypad_multiply, "NumpadMultiply", Group::keypad_operator, N, N, E(ctrl_keypad_multiply),
        E(alt_keypad_multiply)},
    Row{K::keypad_divide, "NumpadDivide", Group::keypad_operator, N, N, E(ctrl_keypad_divide),
        E(alt_keypad_divide)},
    function_key(K::f1, "F1"), function_key(K::f2, "F2"), function_key(K::f3, "F3"),
    function_key(K::f4, "F4"), function_key(K::f5, "F5"), function_key(K::f6, "F6"),
    function_key(K::f7, "F7"), function_key(K::f8, "F8"), function_key(K::f9, "F9"),
    function_key(K::f10, "F10"), function_key(K::f11, "F11"), function_key(K::f12, "F12"),
    // PrintScreen and Pause act on the machine itself; with Ctrl they are keys.
    other(K::print_screen, "PrintScreen", N, N, E(ctrl_print_screen), N),
    other(K::scroll_lock, "ScrollLock", N, N, B, N),
    other(K::pause, "Pause", N, N, B, N),
    modifier(K::left_shift, "ShiftLeft"), modifier(K::right_shift, "ShiftRight"),
    modifier(K::left_ctrl, "ControlLeft"), modifier(K::right_ctrl, "ControlRight"),
    modifier(K::left_alt, "AltLeft"), modifier(K::alt_gr, "AltRight"),
    modifier(K::caps_lock, "CapsLock"), modifier(K::num_lock, "NumLock"),
    modifier(K::left_meta, "MetaLeft"), modifier(K::right_meta, "MetaRight"),
    modifier(K::menu, "ContextMenu"),
};

constexpr bool rows_in_key_order() {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].key) != i) return false;
    // The loop alone would accept a table that stops early. Asking for menu at the end catches
    // that, as long as menu remains the last name in PcKey.
    return rows.back().key == PcKey::menu;
}
static_assert(rows_in_key_order(), "one row per PcKey, in the enum's order");

// There is no range check: the static_assert above vouches for named keys, so a number cast to
// PcKey must already be in range.
const Row& row_of(PcKey key) { return rows[static_cast<std::size_t>(key)]; }

}  // namespace

bool produces_text(PcKey key, Modifiers mods) {
    // Must come before the groups, because a letter with Ctrl or Alt is a key event although its
    // group is typing.
    if (mods.ctrl || mods.alt) return false;
    switch (row_of(key).group) {
    case Group::typing:
    case Group::keypad_operator: return true;
    // Exactly one of the two gives a digit. With Num Lock on, keypad 7 types "7"; with Shift held
    // as well it is Home, and with both off it is Home too.
    case Group::keypad_number: return mods.num_lock != mods.shift;
    case Group::other: return false;
    }
    return false;
}

std::optional<KeyEvent> translate_key(PcKey key, Modifiers mods) {
    // Matters most for the keypad: with Num Lock on and Shift up, the plain column would give a
    // cursor key besides the digit that arrives as text.
    if (produces_text(key, mods)) return std::nullopt;
    const Row& row = row_of(key);
    // Only the strongest modifier counts. Ctrl+Shift+Left reads the Ctrl column, and
    // Ctrl+Alt+Delete the Alt column.
    const Out& out = mods.alt ? row.alt : mods.ctrl ? row.ctrl : mods.shift ? row.shift : row.plain;
    switch (out.kind) {
    case Out::Kind::none: return std::nullopt;
    case Out::Kind::character: return KeyEvent::character(out.code);
    case Out::Kind::extended: return KeyEvent::extended(out.code);
    case Out::Kind::ctrl_break: return KeyEvent::ctrl_break();
    }
    return std::nullopt;
}

std::optional<KeyEvent> translate_text(char32_t c) {
    auto code = unicode_to_cp852(c);
    if (!code) return std::nullopt;
    return KeyEvent::character(*code);
}

std::vector<KeyEvent> translate_text(std::string_view utf8) {
    std::vector<KeyEvent> keys;
    // Decoding succeeds or fails for the whole text, so one malformed byte also loses the good
    // characters before it.
    auto text = decode_utf8(utf8);
    if (!text) return keys;
    for (char32_t c : *text)
        if (auto key = translate_text(c)) keys.push_back(*key);
    return keys;
}

namespace {

// Ctrl with a letter goes by the letter the layout puts on the key.
std::optional<PcKey> decided_key(std::optional<PcKey> key, Modifiers mods,
                                 std::optional<PcKey> layout_letter) {
    // On a German layout the key at the US place of Y is marked Z: key is y, layout_letter is z,
    // and Ctrl gives Ctrl+Z. With Alt held too the place decides, in line with Alt's precedence in
    // translate_key. A key with no PcKey can gain one here.
    if (mods.ctrl && !mods.alt && layout_letter) return layout_letter;
    return key;
}

}  // namespace

// Sets the flag afresh on each call, so nothing carries over from an earlier press whose text
// never came.
std::vector<KeyEvent> PressTranslator::key_down(std::optional<PcKey> key, Modifiers mods,
                                                std::optional<PcKey> layout_letter) {
    key = decided_key(key, mods, layout_letter);
    if (!key) {  // a key the PC has not got: only its text, if any, counts
        text_is_taken_ = mods.ctrl || mods.alt;
        return {};
    }
    // The text is dropped even when the table gives no event. Ctrl+1 has an empty Ctrl column, and
    // a "1" sent along with it must not be typed.
    text_is_taken_ = !produces_text(*key, mods);
    if (auto event = translate_key(*key, mods)) return {*event};
    return {};
}

std::vector<KeyEvent> PressTranslator::text(std::string_view utf8) {
    if (text_is_taken_) {
        // The flag covers one text event; a further one without a new key-down is translated.
        text_is_taken_ = false;
        return {};
    }
    return translate_text(utf8);
}

// Unlike key_down it has the text at hand, so one call chooses between text and key event and
// never returns both.
std::vector<KeyEvent> PressTranslator::press(std::optional<PcKey> key, Modifiers mods,
                                             std::optional<PcKey> layout_letter,
                                             std::string_view text) {
    key = decided_key(key, mods, layout_letter);
    // A key the table does not know (an on-screen keyboard's) can still type.
    if (!key || produces_text(*key, mods)) return translate_text(text);
    if (auto event = translate_key(*key, mods)) return {*event};
    return {};
}

std::optional<PcKey> letter_key(std::string_view text) {
    // The size is in bytes, so a national letter, which takes two or more in UTF-8, is refused
    // along with longer texts.
    if (text.size() != 1) return std::nullopt;
    const char c = text[0];
    if (c >= 'a' && c <= 'z') return static_cast<PcKey>(static_cast<int>(PcKey::a) + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<PcKey>(static_cast<int>(PcKey::a) + (c - 'A'));
    return std::nullopt;
}

// Compares the exact name, capitals included. An unknown name gives nothing, and press can still
// use the text that came with the key.
std::optional<PcKey> pc_key_from_dom_code(std::string_view code) {
    for (const Row& row : rows)
        if (code == row.dom_code) return row.key;
    return std::nullopt;
}

}  // namespace souradnice
