// From a host's key presses to the PC key events the program reads. Shared by
// every host that has a real keyboard; knows nothing of any host's API.
//
// A key press reaches a host twice, as a key-down and (when it types
// something) as text in the user's layout. So that no key is reported twice
// and none is lost, a host follows one rule:
//   - a key that produces text is taken from the text event (translate_text):
//     that is how national letters arrive in the user's layout;
//   - the key-down (translate_key) handles only the keys that produce no text
//     (Enter, cursor keys, F-keys, ...) and every key combined with Ctrl or
//     Alt; for those, translate_key decides, and the text the host may also
//     send for that press is dropped.
// AltGr is neither Ctrl nor Alt: it is a shift of the layout and its results
// come as text. produces_text says on which side of the rule a key falls.
// Alt with a key goes by the key's place (US positions, as a PC's scan codes
// do); Ctrl with a letter goes by the letter the user's layout puts on the
// key (Ctrl+Z is the key marked Z), so a host passes that letter's PcKey.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/keyboard.h"

namespace souradnice {

// The physical keys of a PC keyboard. Letters and punctuation are named by
// their place on the US layout, whatever the user's layout prints on them.
enum class PcKey : std::uint8_t {
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
    minus, equals, left_bracket, right_bracket, backslash, semicolon, apostrophe,
    grave, comma, period, slash, space,
    // The extra key left of Z on 102-key keyboards.
    intl_backslash,
    enter, backspace, tab, escape,
    insert, del, home, end, page_up, page_down, left, right, up, down,
    keypad0, keypad1, keypad2, keypad3, keypad4, keypad5, keypad6, keypad7, keypad8,
    keypad9, keypad_period, keypad_enter, keypad_plus, keypad_minus, keypad_multiply,
    keypad_divide,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    print_screen, scroll_lock, pause,
    // Keys that only change others: alone they give nothing.
    left_shift, right_shift, left_ctrl, right_ctrl, left_alt, alt_gr, caps_lock,
    num_lock, left_meta, right_meta, menu,
};

// Shift states at the moment of the press. alt is the left Alt key only; a
// host reports AltGr (the right Alt key) by leaving both ctrl and alt off.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool num_lock = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// Whether the press types a character that the host delivers as text.
bool produces_text(PcKey key, Modifiers mods);

// The event of a key-down. Nothing for a key whose press comes as text, for
// the modifier keys alone, and for keys the PC gives nothing for (Pause,
// PrintScreen alone, ...).
std::optional<KeyEvent> translate_key(PcKey key, Modifiers mods);

// The event of one character of text: its code page 852 code; nothing for a
// character the code page has no code for.
std::optional<KeyEvent> translate_text(char32_t c);

// A whole text event (UTF-8; an input method may send several characters).
// Characters without a code are skipped; malformed UTF-8 gives nothing.
std::vector<KeyEvent> translate_text(std::string_view utf8);

// The rule above for a host whose presses arrive as a key-down followed,
// when the press types something, by a text event (SDL, Windows): one per
// keyboard. The browser hands both halves in one event and calls press.
class PressTranslator {
public:
    // A key-down. key is the physical key (nothing for a key the PC has not
    // got); layout_letter is the letter the user's layout puts on the key,
    // if it is a letter, so that Ctrl+Z is the key marked Z.
    std::vector<KeyEvent> key_down(std::optional<PcKey> key, Modifiers mods,
                                   std::optional<PcKey> layout_letter = std::nullopt);
    // The text of the last press; dropped when its key-down decided the key.
    std::vector<KeyEvent> text(std::string_view utf8);
    void key_up() { text_is_taken_ = false; }
    // The host took the last key-down for itself (Alt+Enter): its text is no key either.
    void drop_text() { text_is_taken_ = true; }

    // Whether the last key-down was taken as a key of its own (a control
    // key, Alt combination, ...), so any text the host holds for it, a
    // pending dead-key accent included, must be thrown away.
    bool text_is_taken() const { return text_is_taken_; }

    // A key-down that comes with the text it types (text "" when it types
    // none), as a browser's keydown does.
    static std::vector<KeyEvent> press(std::optional<PcKey> key, Modifiers mods,
                                       std::optional<PcKey> layout_letter, std::string_view text);

private:
    bool text_is_taken_ = false;
};

// The letter key for a one-character text "a".."z" or "A".."Z".
std::optional<PcKey> letter_key(std::string_view text);

// The key named by a browser's KeyboardEvent.code ("KeyA", "Numpad5", ...).
std::optional<PcKey> pc_key_from_dom_code(std::string_view code);

}  // namespace souradnice
