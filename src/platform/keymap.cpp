#include "platform/keymap.h"

#include <array>

#include "services/cp852.h"

namespace souradnice {
namespace {

// What one column of the PC's key tables gives for a key.
struct Out {
    enum class Kind : std::uint8_t { none, character, extended, ctrl_break };
    Kind kind = Kind::none;
    std::uint8_t code = 0;
};

constexpr Out N{};
constexpr Out B{Out::Kind::ctrl_break, 0};
constexpr Out C(int code) { return {Out::Kind::character, static_cast<std::uint8_t>(code)}; }
constexpr Out E(int scan) { return {Out::Kind::extended, static_cast<std::uint8_t>(scan)}; }

enum class Group : std::uint8_t { other, typing, keypad_number, keypad_operator };

// One row per PcKey, in its order. The PC looks at Alt first, then Ctrl, then
// Shift; a keypad number key with Num Lock off (or Shift on top of Num Lock)
// is a cursor key and takes the plain column.
struct Row {
    PcKey key;
    const char* dom_code;
    Group group;
    Out plain, shift, ctrl, alt;
};

constexpr Row letter(PcKey key, const char* dom, int scan) {
    int ctrl_code = static_cast<int>(key) - static_cast<int>(PcKey::a) + 1;
    return {key, dom, Group::typing, N, N, C(ctrl_code), E(scan)};
}
constexpr Row typing(PcKey key, const char* dom, Out ctrl, Out alt) {
    return {key, dom, Group::typing, N, N, ctrl, alt};
}
constexpr Row keypad(PcKey key, const char* dom, int scan, int ctrl_scan) {
    return {key, dom, Group::keypad_number, E(scan), E(scan), E(ctrl_scan), N};
}
constexpr Row function_key(PcKey key, const char* dom, int plain, int shift, int ctrl, int alt) {
    return {key, dom, Group::other, E(plain), E(shift), E(ctrl), E(alt)};
}
constexpr Row other(PcKey key, const char* dom, Out plain, Out shift, Out ctrl, Out alt) {
    return {key, dom, Group::other, plain, shift, ctrl, alt};
}
constexpr Row modifier(PcKey key, const char* dom) { return {key, dom, Group::other, N, N, N, N}; }

using K = PcKey;
constexpr std::array rows{
    letter(K::a, "KeyA", 30), letter(K::b, "KeyB", 48), letter(K::c, "KeyC", 46),
    letter(K::d, "KeyD", 32), letter(K::e, "KeyE", 18), letter(K::f, "KeyF", 33),
    letter(K::g, "KeyG", 34), letter(K::h, "KeyH", 35), letter(K::i, "KeyI", 23),
    letter(K::j, "KeyJ", 36), letter(K::k, "KeyK", 37), letter(K::l, "KeyL", 38),
    letter(K::m, "KeyM", 50), letter(K::n, "KeyN", 49), letter(K::o, "KeyO", 24),
    letter(K::p, "KeyP", 25), letter(K::q, "KeyQ", 16), letter(K::r, "KeyR", 19),
    letter(K::s, "KeyS", 31), letter(K::t, "KeyT", 20), letter(K::u, "KeyU", 22),
    letter(K::v, "KeyV", 47), letter(K::w, "KeyW", 17), letter(K::x, "KeyX", 45),
    letter(K::y, "KeyY", 21), letter(K::z, "KeyZ", 44),
    // Ctrl+2 is the NUL key, which can only come as an extended code.
    typing(K::digit1, "Digit1", N, E(120)), typing(K::digit2, "Digit2", E(3), E(121)),
    typing(K::digit3, "Digit3", N, E(122)), typing(K::digit4, "Digit4", N, E(123)),
    typing(K::digit5, "Digit5", N, E(124)), typing(K::digit6, "Digit6", C(30), E(125)),
    typing(K::digit7, "Digit7", N, E(126)), typing(K::digit8, "Digit8", N, E(127)),
    typing(K::digit9, "Digit9", N, E(128)), typing(K::digit0, "Digit0", N, E(129)),
    typing(K::minus, "Minus", C(31), E(130)), typing(K::equals, "Equal", N, E(131)),
    typing(K::left_bracket, "BracketLeft", C(27), E(26)),
    typing(K::right_bracket, "BracketRight", C(29), E(27)),
    typing(K::backslash, "Backslash", C(28), E(43)),
    typing(K::semicolon, "Semicolon", N, E(39)), typing(K::apostrophe, "Quote", N, E(40)),
    typing(K::grave, "Backquote", N, E(41)), typing(K::comma, "Comma", N, E(51)),
    typing(K::period, "Period", N, E(52)), typing(K::slash, "Slash", N, E(53)),
    typing(K::space, "Space", C(32), C(32)),
    typing(K::intl_backslash, "IntlBackslash", N, N),
    other(K::enter, "Enter", C(13), C(13), C(10), E(28)),
    other(K::backspace, "Backspace", C(8), C(8), C(127), E(14)),
    other(K::tab, "Tab", C(9), E(15), E(148), E(165)),
    other(K::escape, "Escape", C(27), C(27), C(27), E(1)),
    other(K::insert, "Insert", E(82), E(82), E(146), E(162)),
    other(K::del, "Delete", E(83), E(83), E(147), E(163)),
    other(K::home, "Home", E(71), E(71), E(119), E(151)),
    other(K::end, "End", E(79), E(79), E(117), E(159)),
    other(K::page_up, "PageUp", E(73), E(73), E(132), E(153)),
    other(K::page_down, "PageDown", E(81), E(81), E(118), E(161)),
    other(K::left, "ArrowLeft", E(75), E(75), E(115), E(155)),
    other(K::right, "ArrowRight", E(77), E(77), E(116), E(157)),
    other(K::up, "ArrowUp", E(72), E(72), E(141), E(152)),
    other(K::down, "ArrowDown", E(80), E(80), E(145), E(160)),
    // Alt with keypad digits composes a character code on a PC; not supported.
    keypad(K::keypad0, "Numpad0", 82, 146), keypad(K::keypad1, "Numpad1", 79, 117),
    keypad(K::keypad2, "Numpad2", 80, 145), keypad(K::keypad3, "Numpad3", 81, 118),
    keypad(K::keypad4, "Numpad4", 75, 115), keypad(K::keypad5, "Numpad5", 76, 143),
    keypad(K::keypad6, "Numpad6", 77, 116), keypad(K::keypad7, "Numpad7", 71, 119),
    keypad(K::keypad8, "Numpad8", 72, 141), keypad(K::keypad9, "Numpad9", 73, 132),
    keypad(K::keypad_period, "NumpadDecimal", 83, 147),
    other(K::keypad_enter, "NumpadEnter", C(13), C(13), C(10), E(166)),
    Row{K::keypad_plus, "NumpadAdd", Group::keypad_operator, N, N, E(144), E(78)},
    Row{K::keypad_minus, "NumpadSubtract", Group::keypad_operator, N, N, E(142), E(74)},
    Row{K::keypad_multiply, "NumpadMultiply", Group::keypad_operator, N, N, E(150), E(55)},
    Row{K::keypad_divide, "NumpadDivide", Group::keypad_operator, N, N, E(149), E(164)},
    function_key(K::f1, "F1", 59, 84, 94, 104), function_key(K::f2, "F2", 60, 85, 95, 105),
    function_key(K::f3, "F3", 61, 86, 96, 106), function_key(K::f4, "F4", 62, 87, 97, 107),
    function_key(K::f5, "F5", 63, 88, 98, 108), function_key(K::f6, "F6", 64, 89, 99, 109),
    function_key(K::f7, "F7", 65, 90, 100, 110), function_key(K::f8, "F8", 66, 91, 101, 111),
    function_key(K::f9, "F9", 67, 92, 102, 112), function_key(K::f10, "F10", 68, 93, 103, 113),
    function_key(K::f11, "F11", 133, 135, 137, 139),
    function_key(K::f12, "F12", 134, 136, 138, 140),
    // PrintScreen and Pause act on the machine itself; with Ctrl they are keys.
    other(K::print_screen, "PrintScreen", N, N, E(114), N),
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
    return rows.back().key == PcKey::menu;
}
static_assert(rows_in_key_order(), "one row per PcKey, in the enum's order");

const Row& row_of(PcKey key) { return rows[static_cast<std::size_t>(key)]; }

}  // namespace

bool produces_text(PcKey key, Modifiers mods) {
    if (mods.ctrl || mods.alt) return false;
    switch (row_of(key).group) {
    case Group::typing:
    case Group::keypad_operator: return true;
    case Group::keypad_number: return mods.num_lock != mods.shift;
    case Group::other: return false;
    }
    return false;
}

std::optional<KeyEvent> translate_key(PcKey key, Modifiers mods) {
    if (produces_text(key, mods)) return std::nullopt;
    const Row& row = row_of(key);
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
    if (mods.ctrl && !mods.alt && layout_letter) return layout_letter;
    return key;
}

}  // namespace

std::vector<KeyEvent> PressTranslator::key_down(std::optional<PcKey> key, Modifiers mods,
                                                std::optional<PcKey> layout_letter) {
    key = decided_key(key, mods, layout_letter);
    if (!key) {  // a key the PC has not got: only its text, if any, counts
        text_is_taken_ = mods.ctrl || mods.alt;
        return {};
    }
    text_is_taken_ = !produces_text(*key, mods);
    if (auto event = translate_key(*key, mods)) return {*event};
    return {};
}

std::vector<KeyEvent> PressTranslator::text(std::string_view utf8) {
    if (text_is_taken_) {
        text_is_taken_ = false;
        return {};
    }
    return translate_text(utf8);
}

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
    if (text.size() != 1) return std::nullopt;
    const char c = text[0];
    if (c >= 'a' && c <= 'z') return static_cast<PcKey>(static_cast<int>(PcKey::a) + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<PcKey>(static_cast<int>(PcKey::a) + (c - 'A'));
    return std::nullopt;
}

std::optional<PcKey> pc_key_from_dom_code(std::string_view code) {
    for (const Row& row : rows)
        if (code == row.dom_code) return row.key;
    return std::nullopt;
}

}  // namespace souradnice
