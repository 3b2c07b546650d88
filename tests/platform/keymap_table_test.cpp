// Every key of a PC keyboard with every combination of Shift, Ctrl, Alt and
// Num Lock, against the PC's own key codes: the BIOS keyboard table of the
// enhanced (101/102-key) keyboard, written out here key by key with its
// character codes and extended scan codes as numbers, and each key's
// KeyboardEvent.code as browsers name it.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "platform/keymap.h"

namespace souradnice {
namespace {

// How the key behaves when neither Ctrl nor Alt is down: typing keys type
// text in every case, keypad digits only with Num Lock (Shift inverts it),
// the rest never.
enum class Group { typing, keypad, keypad_operator, other };
// The rows of pc_table name their group through these unqualified aliases, so the second field can
// be written as a bare word.
constexpr Group typing = Group::typing, keypad = Group::keypad, other = Group::other;
constexpr Group keypad_operator = Group::keypad_operator;

// "T": the press comes as text; "-": nothing; "c<n>": character code n;
// "e<n>": extended key with scan code n; "B": Ctrl+Break.
struct PcRow {
    // The enum value is also used as a number by the tests, which expect the keys to be numbered
    // from 0 with PcKey::menu as the highest.
    PcKey key;
    // Matched exactly, including case, and also used as the key's label in failure messages.
    const char* dom_code;
    Group group;
    // For a keypad digit this is the cursor code that applies with Num Lock off. expected()
    // replaces it by "T" when Num Lock alone is on, so the cell is not the whole answer for that
    // group.
    const char* plain;
    // Read only when both Ctrl and Alt are up. A keypad digit reaches it only with Num Lock on as
    // well, since Shift on its own makes the digit type.
    const char* shift;
    // Holds for Ctrl with or without Shift and in both states of Num Lock: Ctrl+Shift+Tab is
    // "e148", the same as Ctrl+Tab.
    const char* ctrl;
    // Holds for every combination that includes Alt, whatever else is down.
    const char* alt;
};

// Each PcKey needs exactly one row; the order of the rows does not matter. The two tests guard
// this together: the first counts the combinations, the second collects the distinct keys. A key
// listed twice in place of another would keep the count right but leave the set one short.
const PcRow pc_table[] = {
    {PcKey::a, "KeyA", typing, "T", "T", "c1", "e30"},
    {PcKey::b, "KeyB", typing, "T", "T", "c2", "e48"},
    {PcKey::c, "KeyC", typing, "T", "T", "c3", "e46"},
    {PcKey::d, "KeyD", typing, "T", "T", "c4", "e32"},
    {PcKey::e, "KeyE", typing, "T", "T", "c5", "e18"},
    {PcKey::f, "KeyF", typing, "T", "T", "c6", "e33"},
    {PcKey::g, "KeyG", typing, "T", "T", "c7", "e34"},
    {PcKey::h, "KeyH", typing, "T", "T", "c8", "e35"},
    {PcKey::i, "KeyI", typing, "T", "T", "c9", "e23"},
    {PcKey::j, "KeyJ", typing, "T", "T", "c10", "e36"},
    {PcKey::k, "KeyK", typing, "T", "T", "c11", "e37"},
    {PcKey::l, "KeyL", typing, "T", "T", "c12", "e38"},
    {PcKey::m, "KeyM", typing, "T", "T", "c13", "e50"},
    {PcKey::n, "KeyN", typing, "T", "T", "c14", "e49"},
    {PcKey::o, "KeyO", typing, "T", "T", "c15", "e24"},
    {PcKey::p, "KeyP", typing, "T", "T", "c16", "e25"},
    {PcKey::q, "KeyQ", typing, "T", "T", "c17", "e16"},
    {PcKey::r, "KeyR", typing, "T", "T", "c18", "e19"},
    {PcKey::s, "KeyS", typing, "T", "T", "c19", "e31"},
    {PcKey::t, "KeyT", typing, "T", "T", "c20", "e20"},
    {PcKey::u, "KeyU", typing, "T", "T", "c21", "e22"},
    {PcKey::v, "KeyV", typing, "T", "T", "c22", "e47"},
    {PcKey::w, "KeyW", typing, "T", "T", "c23", "e17"},
    {PcKey::x, "KeyX", typing, "T", "T", "c24", "e45"},
    {PcKey::y, "KeyY", typing, "T", "T", "c25", "e21"},
    {PcKey::z, "KeyZ", typing, "T", "T", "c26", "e44"},
    {PcKey::digit1, "Digit1", typing, "T", "T", "-", "e120"},
    {PcKey::digit2, "Digit2", typing, "T", "T", "e3", "e121"},
    {PcKey::digit3, "Digit3", typing, "T", "T", "-", "e122"},
    {PcKey::digit4, "Digit4", typing, "T", "T", "-", "e123"},
    {PcKey::digit5, "Digit5", typing, "T", "T", "-", "e124"},
    {PcKey::digit6, "Digit6", typing, "T", "T", "c30", "e125"},
    {PcKey::digit7, "Digit7", typing, "T", "T", "-", "e126"},
    {PcKey::digit8, "Digit8", typing, "T", "T", "-", "e127"},
    {PcKey::digit9, "Digit9", typing, "T", "T", "-", "e128"},
    {PcKey::digit0, "Digit0", typing, "T", "T", "-", "e129"},
    {PcKey::minus, "Minus", typing, "T", "T", "c31", "e130"},
    {PcKey::equals, "Equal", typing, "T", "T", "-", "e131"},
    {PcKey::left_bracket, "BracketLeft", typing, "T", "T", "c27", "e26"},
    {PcKey::right_bracket, "BracketRight", typing, "T", "T", "c29", "e27"},
    {PcKey::backslash, "Backslash", typing, "T", "T", "c28", "e43"},
    {PcKey::semicolon, "Semicolon", typing, "T", "T", "-", "e39"},
    {PcKey::apostrophe, "Quote", typing, "T", "T", "-", "e40"},
    {PcKey::grave, "Backquote", typing, "T", "T", "-", "e41"},
    {PcKey::comma, "Comma", typing, "T", "T", "-", "e51"},
    {PcKey::period, "Period", typing, "T", "T", "-", "e52"},
    {PcKey::slash, "Slash", typing, "T", "T", "-", "e53"},
    {PcKey::space, "Space", typing, "T", "T", "c32", "c32"},
    {PcKey::intl_backslash, "IntlBackslash", typing, "T", "T", "-", "-"},
    {PcKey::enter, "Enter", other, "c13", "c13", "c10", "e28"},
    {PcKey::backspace, "Backspace", other, "c8", "c8", "c127", "e14"},
    {PcKey::tab, "Tab", other, "c9", "e15", "e148", "e165"},
    {PcKey::escape, "Escape", other, "c27", "c27", "c27", "e1"},
    {PcKey::insert, "Insert", other, "e82", "e82", "e146", "e162"},
    {PcKey::del, "Delete", other, "e83", "e83", "e147", "e163"},
    {PcKey::home, "Home", other, "e71", "e71", "e119", "e151"},
    {PcKey::end, "End", other, "e79", "e79", "e117", "e159"},
    {PcKey::page_up, "PageUp", other, "e73", "e73", "e132", "e153"},
    {PcKey::page_down, "PageDown", other, "e81", "e81", "e118", "e161"},
    {PcKey::left, "ArrowLeft", other, "e75", "e75", "e115", "e155"},
    {PcKey::right, "ArrowRight", other, "e77", "e77", "e116", "e157"},
    {PcKey::up, "ArrowUp", other, "e72", "e72", "e141", "e152"},
    {PcKey::down, "ArrowDown", other, "e80", "e80", "e145", "e160"},
    {PcKey::keypad0, "Numpad0", keypad, "e82", "e82", "e146", "-"},
    {PcKey::keypad1, "Numpad1", keypad, "e79", "e79", "e117", "-"},
    {PcKey::keypad2, "Numpad2", keypad, "e80", "e80", "e145", "-"},
    {PcKey::keypad3, "Numpad3", keypad, "e81", "e81", "e118", "-"},
    {PcKey::keypad4, "Numpad4", keypad, "e75", "e75", "e115", "-"},
    {PcKey::keypad5, "Numpad5", keypad, "e76", "e76", "e143", "-"},
    {PcKey::keypad6, "Numpad6", keypad, "e77", "e77", "e116", "-"},
    {PcKey::keypad7, "Numpad7", keypad, "e71", "e71", "e119", "-"},
    {PcKey::keypad8, "Numpad8", keypad, "e72", "e72", "e141", "-"},
    {PcKey::keypad9, "Numpad9", keypad, "e73", "e73", "e132", "-"},
    {PcKey::keypad_period, "NumpadDecimal", keypad, "e83", "e83", "e147", "-"},
    {PcKey::keypad_enter, "NumpadEnter", other, "c13", "c13", "c10", "e166"},
    {PcKey::keypad_plus, "NumpadAdd", keypad_operator, "T", "T", "e144", "e78"},
    {PcKey::keypad_minus, "NumpadSubtract", keypad_operator, "T", "T", "e142", "e74"},
    {PcKey::keypad_multiply, "NumpadMultiply", keypad_operator, "T", "T", "e150", "e55"},
    {PcKey::keypad_divide, "NumpadDivide", keypad_operator, "T", "T", "e149", "e164"},
    {PcKey::f1, "F1", other, "e59", "e84", "e94", "e104"},
    {PcKey::f2, "F2", other, "e60", "e85", "e95", "e105"},
    {PcKey::f3, "F3", other, "e61", "e86", "e96", "e106"},
    {PcKey::f4, "F4", other, "e62", "e87", "e97", "e107"},
    {PcKey::f5, "F5", other, "e63", "e88", "e98", "e108"},
    {PcKey::f6, "F6", other, "e64", "e89", "e99", "e109"},
    {PcKey::f7, "F7", other, "e65", "e90", "e100", "e110"},
    {PcKey::f8, "F8", other, "e66", "e91", "e101", "e111"},
    {PcKey::f9, "F9", other, "e67", "e92", "e102", "e112"},
    {PcKey::f10, "F10", other, "e68", "e93", "e103", "e113"},
    {PcKey::f11, "F11", other, "e133", "e135", "e137", "e139"},
    {PcKey::f12, "F12", other, "e134", "e136", "e138", "e140"},
    {PcKey::print_screen, "PrintScreen", other, "-", "-", "e114", "-"},
    {PcKey::scroll_lock, "ScrollLock", other, "-", "-", "B", "-"},
    {PcKey::pause, "Pause", other, "-", "-", "B", "-"},
    {PcKey::left_shift, "ShiftLeft", other, "-", "-", "-", "-"},
    {PcKey::right_shift, "ShiftRight", other, "-", "-", "-", "-"},
    {PcKey::left_ctrl, "ControlLeft", other, "-", "-", "-", "-"},
    {PcKey::right_ctrl, "ControlRight", other, "-", "-", "-", "-"},
    {PcKey::left_alt, "AltLeft", other, "-", "-", "-", "-"},
    {PcKey::alt_gr, "AltRight", other, "-", "-", "-", "-"},
    {PcKey::caps_lock, "CapsLock", other, "-", "-", "-", "-"},
    {PcKey::num_lock, "NumLock", other, "-", "-", "-", "-"},
    {PcKey::left_meta, "MetaLeft", other, "-", "-", "-", "-"},
    {PcKey::right_meta, "MetaRight", other, "-", "-", "-", "-"},
    {PcKey::menu, "ContextMenu", other, "-", "-", "-", "-"},
};

// Writes a result in the notation of the table's cells, so that the two compare as strings and a
// failure prints both codes. Character code 3 becomes "c3" and extended code 3 becomes "e3", which
// keeps Ctrl+C and Ctrl+2 apart.
std::string describe(const std::optional<KeyEvent>& e) {
    // An empty result has no kind to look at, so this test has to come before the switch.
    if (!e) return "-";
    switch (e->kind) {
    case KeyEvent::Kind::character: return "c" + std::to_string(e->code);
    case KeyEvent::Kind::extended: return "e" + std::to_string(e->code);
    case KeyEvent::Kind::ctrl_break: return "B";
    }
    // Reached only by a kind outside the three above. No cell of the table holds "?", so such an
    // event fails the comparison.
    return "?";
}

// Alt is looked at first, then Ctrl, then Shift.
std::string expected(const PcRow& row, Modifiers m) {
    // Ctrl+Alt+A therefore expects "e30" from this column and not "c1" from the next.
    if (m.alt) return row.alt;
    // Returning here keeps Num Lock out of it: Ctrl with keypad 4 is "e115" whether Num Lock is on
    // or off.
    if (m.ctrl) return row.ctrl;
    // The inequality is an exclusive or. For keypad 7, Num Lock alone or Shift alone gives "T",
    // while both or neither fall through to "e71". The operator keys are a separate group because
    // they type regardless of Num Lock.
    if (row.group == Group::keypad && m.num_lock != m.shift) return "T";
    return m.shift ? row.shift : row.plain;
}

// Labels a failed combination; for Numpad7 with bits equal to 9 it gives "Numpad7+Shift (Num
// Lock)".
std::string name(const PcRow& row, Modifiers m) {
    std::string n = row.dom_code;
    if (m.shift) n += "+Shift";
    if (m.ctrl) n += "+Ctrl";
    if (m.alt) n += "+Alt";
    if (m.num_lock) n += " (Num Lock)";
    return n;
}

// Checks that the two halves of the keymap fit together. A press that types must be claimed by
// produces_text and left alone by translate_key, otherwise it would arrive twice or be lost. A "-"
// cell demands that both decline it.
TEST(KeymapTable, EveryKeyWithEveryModifier) {
    int checked = 0;
    for (const PcRow& row : pc_table) {
        // Each of the four low bits stands for one modifier, so counting from 0 to 15 visits every
        // combination once. For example, 5 is binary 0101 and means Shift with Alt.
        for (int bits = 0; bits < 16; ++bits) {
            const Modifiers m{.shift = (bits & 1) != 0, .ctrl = (bits & 2) != 0, .alt = (bits & 4) != 0,
                              .num_lock = (bits & 8) != 0};
            const std::string want = expected(row, m);
            // Only "T" counts as text. Enter and Backspace have character codes but still have to
            // come from the key-down, so they expect false here.
            EXPECT_EQ(produces_text(row.key, m), want == "T") << name(row, m);
            // "T" is turned into "-" because describe() has no such result: for a typing key the
            // key-down must yield no event at all.
            EXPECT_EQ(describe(translate_key(row.key, m)), want == "T" ? "-" : want) << name(row, m);
            ++checked;
        }
    }
    // With 105 rows this is 1680 checks, and the right side agrees only if menu has the value 104.
    // A key added to the enum before menu fails here until it gets a row of its own.
    EXPECT_EQ(checked, 16 * (static_cast<int>(PcKey::menu) + 1));
}

// Goes through the table from the browser's side and also proves that no key is repeated, which
// the count in the test above cannot show.
TEST(KeymapTable, EveryKeyHasItsBrowserCode) {
    std::set<int> keys;
    for (const PcRow& row : pc_table) {
        // The result is an optional, so a name that is not recognised compares unequal and is
        // reported, without being dereferenced.
        EXPECT_EQ(pc_key_from_dom_code(row.dom_code), row.key) << row.dom_code;
        keys.insert(static_cast<int>(row.key));
    }
    // One row for each key, none missing.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(PcKey::menu) + 1);
    // These names must be refused and not matched loosely: "keya" differs only in case, "KeyA "
    // has a trailing space, and "Numpad" is just the beginning of valid names.
    for (const char* unknown : {"", "Fn", "keya", "KeyA ", "Numpad", "NumpadComma", "F13", "Lang1"})
        EXPECT_EQ(pc_key_from_dom_code(unknown), std::nullopt) << unknown;
}

}  // namespace
}  // namespace souradnice
