/*
 * Checks the keymap with picked cases, following a key press along the two ways it can be
 * reported. A key-down goes through translate_key with the modifiers held, while typed text goes
 * through translate_text, and produces_text tells which of the two applies. Both ways end in the
 * same KeyEvent, either a character code or an extended code, with Ctrl+Break as a kind of its
 * own. Browser key names are checked last, as the step that yields the PcKey for a key-down.
 */
#include "platform/keymap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace souradnice {
namespace {

// The flags not named in these initializers keep their defaults, and the cases below rely on those
// being off.
constexpr Modifiers plain{};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers ctrl{.ctrl = true};
constexpr Modifiers alt{.alt = true};
constexpr Modifiers num_lock{.num_lock = true};

// Both sides of a comparison are turned into words, so that a failure reads "ext 75" against "char
// 75". The unnamed namespace keeps this function apart from the describe() of the table test,
// which writes a different notation.
std::string describe(const std::optional<KeyEvent>& e) {
    if (!e) return "nothing";
    switch (e->kind) {
    case KeyEvent::Kind::character: return "char " + std::to_string(e->code);
    case KeyEvent::Kind::extended: return "ext " + std::to_string(e->code);
    case KeyEvent::Kind::ctrl_break: return "ctrl_break";
    }
    return "?";
}

// One key-down and the event it must give. The name serves only the failure message.
struct KeyCase {
    const char* name;
    PcKey key;
    Modifiers mods;
    // Empty both for a key that types and for one that does nothing. translate_key does not tell
    // these apart; produces_text does.
    std::optional<KeyEvent> expected;
};

// The names are plain function pointers deduced by auto, which works only as long as the two
// KeyEvent functions are not overloaded.
constexpr auto ch = KeyEvent::character;
constexpr auto ext = KeyEvent::extended;

// Many codes follow from a run. F1 to F10 start at 59 plain, 84 with Shift, 94 with Ctrl and 104
// with Alt, so Ctrl+F10 is 94 + 9 = 103 and Alt+F4 is 104 + 3 = 107. F11 and F12 lie outside these
// runs, in pairs from 133 to 140. Ctrl with a letter is its place in the alphabet: T is the 20th
// and gives 20. Ctrl+2 and Ctrl+C both carry 3, but one is extended and the other a character.
const KeyCase key_cases[] = {
    // Keys without text come from the key-down.
    {"Enter", PcKey::enter, plain, ch(13)},
    {"keypad Enter", PcKey::keypad_enter, num_lock, ch(13)},
    {"Backspace", PcKey::backspace, plain, ch(8)},
    {"Tab", PcKey::tab, plain, ch(9)},
    {"Esc", PcKey::escape, plain, ch(27)},
    {"Shift+Tab", PcKey::tab, shift, ext(15)},
    {"F1", PcKey::f1, plain, ext(59)},
    {"F10", PcKey::f10, plain, ext(68)},
    {"F11", PcKey::f11, plain, ext(133)},
    {"F12", PcKey::f12, plain, ext(134)},
    {"Shift+F1", PcKey::f1, shift, ext(84)},
    {"Ctrl+F10", PcKey::f10, ctrl, ext(103)},
    {"Alt+F4", PcKey::f4, alt, ext(107)},
    {"Shift+F11", PcKey::f11, shift, ext(135)},
    {"Shift+F12", PcKey::f12, shift, ext(136)},
    {"Ctrl+F11", PcKey::f11, ctrl, ext(137)},
    {"Ctrl+F12", PcKey::f12, ctrl, ext(138)},
    {"Alt+F11", PcKey::f11, alt, ext(139)},
    {"Alt+F12", PcKey::f12, alt, ext(140)},
    {"Home", PcKey::home, plain, ext(71)},
    {"Up", PcKey::up, plain, ext(72)},
    {"PgUp", PcKey::page_up, plain, ext(73)},
    {"Left", PcKey::left, plain, ext(75)},
    {"Right", PcKey::right, plain, ext(77)},
    {"End", PcKey::end, plain, ext(79)},
    {"Down", PcKey::down, plain, ext(80)},
    {"PgDn", PcKey::page_down, plain, ext(81)},
    {"Ins", PcKey::insert, plain, ext(82)},
    {"Del", PcKey::del, plain, ext(83)},
    {"Shift+Left is Left", PcKey::left, shift, ext(75)},
    {"Ctrl+Left", PcKey::left, ctrl, ext(115)},
    {"Ctrl+Right", PcKey::right, ctrl, ext(116)},
    {"Ctrl+End", PcKey::end, ctrl, ext(117)},
    {"Ctrl+PgDn", PcKey::page_down, ctrl, ext(118)},
    {"Ctrl+Home", PcKey::home, ctrl, ext(119)},
    {"Ctrl+PgUp", PcKey::page_up, ctrl, ext(132)},
    {"Ctrl+Up", PcKey::up, ctrl, ext(141)},
    {"Ctrl+Down", PcKey::down, ctrl, ext(145)},
    // The keypad is a cursor block with Num Lock off, or with Shift on top of it.
    {"keypad 7, Num Lock off", PcKey::keypad7, plain, ext(71)},
    {"keypad 5, Num Lock off", PcKey::keypad5, plain, ext(76)},
    {"keypad 2, Num Lock off", PcKey::keypad2, plain, ext(80)},
    {"keypad . Num Lock off", PcKey::keypad_period, plain, ext(83)},
    {"Shift+keypad 4 under Num Lock", PcKey::keypad4, Modifiers{.shift = true, .num_lock = true}, ext(75)},
    {"Ctrl+keypad 4", PcKey::keypad4, ctrl, ext(115)},
    {"keypad 7 under Num Lock types", PcKey::keypad7, num_lock, std::nullopt},
    // Ctrl with a key builds control codes from the key, not from any text.
    {"Ctrl+A", PcKey::a, ctrl, ch(1)},
    {"Ctrl+C", PcKey::c, ctrl, ch(3)},
    {"Ctrl+M", PcKey::m, ctrl, ch(13)},
    {"Ctrl+Z", PcKey::z, ctrl, ch(26)},
    {"Ctrl+Shift+T", PcKey::t, Modifiers{.shift = true, .ctrl = true}, ch(20)},
    {"Ctrl+2", PcKey::digit2, ctrl, ext(3)},
    {"Ctrl+6", PcKey::digit6, ctrl, ch(30)},
    {"Ctrl+-", PcKey::minus, ctrl, ch(31)},
    {"Ctrl+]", PcKey::right_bracket, ctrl, ch(29)},
    {"Ctrl+\\", PcKey::backslash, ctrl, ch(28)},
    {"Ctrl+1 gives nothing", PcKey::digit1, ctrl, std::nullopt},
    {"Ctrl+PrtSc", PcKey::print_screen, ctrl, ext(114)},
    {"Ctrl+Pause", PcKey::pause, ctrl, KeyEvent::ctrl_break()},
    {"Ctrl+ScrollLock", PcKey::scroll_lock, ctrl, KeyEvent::ctrl_break()},
    // Alt with a key: its scan code by US position.
    {"Alt+Q", PcKey::q, alt, ext(16)},
    {"Alt+P", PcKey::p, alt, ext(25)},
    {"Alt+A", PcKey::a, alt, ext(30)},
    {"Alt+L", PcKey::l, alt, ext(38)},
    {"Alt+Z", PcKey::z, alt, ext(44)},
    {"Alt+M", PcKey::m, alt, ext(50)},
    {"Alt+N", PcKey::n, alt, ext(49)},
    {"Alt+Shift+Y", PcKey::y, Modifiers{.shift = true, .alt = true}, ext(21)},
    {"Alt+Ctrl+A: Alt wins", PcKey::a, Modifiers{.ctrl = true, .alt = true}, ext(30)},
    {"Alt+1", PcKey::digit1, alt, ext(120)},
    {"Alt+9", PcKey::digit9, alt, ext(128)},
    {"Alt+0", PcKey::digit0, alt, ext(129)},
    {"Alt+-", PcKey::minus, alt, ext(130)},
    {"Alt+=", PcKey::equals, alt, ext(131)},
    {"Alt+Enter", PcKey::enter, alt, ext(28)},
    {"Alt+Backspace", PcKey::backspace, alt, ext(14)},
    {"Alt+Esc", PcKey::escape, alt, ext(1)},
    // Keys that type are left to the text event; modifiers alone give nothing.
    {"A", PcKey::a, plain, std::nullopt},
    {"Shift+A", PcKey::a, shift, std::nullopt},
    {"1", PcKey::digit1, plain, std::nullopt},
    {"Space", PcKey::space, plain, std::nullopt},
    {"keypad +", PcKey::keypad_plus, plain, std::nullopt},
    {"Shift", PcKey::left_shift, shift, std::nullopt},
    {"Ctrl", PcKey::left_ctrl, ctrl, std::nullopt},
    {"Alt", PcKey::left_alt, alt, std::nullopt},
    {"AltGr", PcKey::alt_gr, plain, std::nullopt},
    {"Caps Lock", PcKey::caps_lock, plain, std::nullopt},
    {"Num Lock", PcKey::num_lock, num_lock, std::nullopt},
    {"Pause alone", PcKey::pause, plain, std::nullopt},
    {"PrtSc alone", PcKey::print_screen, plain, std::nullopt},
};

// Each case is independent: no modifier or key carries over to the next call, so the cases can be
// reordered or added to freely.
TEST(Keymap, TranslatesKeyDowns) {
    for (const KeyCase& c : key_cases) {
        // Comparing the described strings also covers the empty result, which becomes "nothing" on
        // both sides.
        EXPECT_EQ(describe(translate_key(c.key, c.mods)), describe(c.expected)) << c.name;
    }
}

// The side of a press that reports it: text for keys that type (Num Lock and
// Shift together make the keypad a cursor block again), the key-down for the
// rest and for everything with Ctrl or Alt.
TEST(Keymap, TextOrKeyDownDecides) {
    // A case gives only the verdict on the press, not its code, so keys with quite different codes
    // can share one expectation.
    struct TextCase {
        const char* name;
        PcKey key;
        Modifiers mods;
        // True means that the code will come from the text event, so translate_key has to stay
        // silent for the same press.
        bool text;
    } cases[] = {
        {"Shift+A", PcKey::a, shift, true},
        {"Space", PcKey::space, plain, true},
        {"keypad /", PcKey::keypad_divide, plain, true},
        {"keypad 7, Num Lock", PcKey::keypad7, num_lock, true},
        {"Shift+keypad 7, Num Lock off", PcKey::keypad7, shift, true},
        {"Shift+keypad 7, Num Lock", PcKey::keypad7, Modifiers{.shift = true, .num_lock = true}, false},
        {"keypad 7", PcKey::keypad7, plain, false},
        {"Ctrl+A", PcKey::a, ctrl, false},
        {"Alt+1", PcKey::digit1, alt, false},
        {"Enter", PcKey::enter, plain, false},
        {"F1", PcKey::f1, shift, false},
    };
    // Keypad 7 appears in all four states of Shift and Num Lock: it types when exactly one of them
    // is on and moves the cursor otherwise.
    for (const TextCase& c : cases) EXPECT_EQ(produces_text(c.key, c.mods), c.text) << c.name;
}

// ASCII letters, digits and punctuation keep their numbers, while accented letters take their
// place in the code page, such as 159 for č. The euro sign has no place there and gives nothing.
// Line feed and delete are refused too, since control keys such as Enter are reported by the
// key-down.
TEST(Keymap, TextBecomesCodePage852) {
    struct TextCase {
        // A whole code point, so č is one value here and not the two bytes it takes in UTF-8.
        char32_t c;
        std::optional<KeyEvent> expected;
    } cases[] = {
        {U'a', ch(97)}, {U'N', ch(78)}, {U'5', ch(53)}, {U' ', ch(32)}, {U'-', ch(45)},
        {U'á', ch(160)}, {U'č', ch(159)}, {U'ř', ch(253)}, {U'Ž', ch(166)},
        {U'€', std::nullopt}, {U'\n', std::nullopt}, {U'\x7f', std::nullopt},
    };
    for (const TextCase& c : cases) {
        // The character is printed as a hexadecimal number, 20ac for the euro sign; the cast is
        // needed because char32_t has no stream output of its own.
        EXPECT_EQ(describe(translate_text(c.c)), describe(c.expected)) << std::hex << int(c.c);
    }
}

// The string form decodes UTF-8 and may return fewer events than there are bytes: "ě1" is three
// bytes and gives two. The vectors are compared by KeyEvent's own equality, not through
// describe().
TEST(Keymap, TextEventsWithSeveralCharacters) {
    EXPECT_EQ(translate_text(std::string_view("ě1")),
              (std::vector<KeyEvent>{ch(216), ch(49)}));
    // A character without a code is skipped, the rest still arrives.
    EXPECT_EQ(translate_text(std::string_view("a€b")), (std::vector<KeyEvent>{ch(97), ch(98)}));
    // C3 opens a two-byte sequence whose second byte is absent. The decoder must stop at the end
    // of the view and produce no event.
    EXPECT_TRUE(translate_text(std::string_view("\xC3")).empty());
}

// Samples the first and last letter and a few special names; the table test covers the full set.
TEST(Keymap, BrowserKeyCodes) {
    EXPECT_EQ(pc_key_from_dom_code("KeyA"), PcKey::a);
    EXPECT_EQ(pc_key_from_dom_code("KeyZ"), PcKey::z);
    EXPECT_EQ(pc_key_from_dom_code("Digit0"), PcKey::digit0);
    EXPECT_EQ(pc_key_from_dom_code("Numpad5"), PcKey::keypad5);
    EXPECT_EQ(pc_key_from_dom_code("AltRight"), PcKey::alt_gr);
    EXPECT_EQ(pc_key_from_dom_code("F12"), PcKey::f12);
    EXPECT_EQ(pc_key_from_dom_code("Fn"), std::nullopt);
}

}  // namespace
}  // namespace souradnice
