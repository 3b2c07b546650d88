// The keys of a desktop window, whatever its system: AltGr and Alt+Enter,
// the letter a layout puts on a key, the PC's scan codes and the USB
// keyboard's usages, UTF-16 text, all through the shared press translator
// (platform/keymap.h).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/keyboard.h"
#include "hosts/window_backend.h"
#include "platform/keymap.h"

namespace souradnice {

// The right Alt key is AltGr on the layouts that type with it (and Windows
// adds a left Ctrl to it), so while it (or Mode_switch) is down neither Ctrl
// nor Alt counts.
Modifiers desktop_modifiers(const HeldKeys& held);

// The letter key for a key code of the layout, when the code is one of 26
// consecutive letter codes from code_of_a (SDLK_a, or 'A' for Windows'
// virtual keys): Ctrl with a letter goes by the letter the layout puts on
// the key, so that Ctrl+Z is the key marked Z.
std::optional<PcKey> layout_letter(int code, int code_of_a);

// The physical key of a PC scan code (set 1), extended (E0) or not.
std::optional<PcKey> pc_key_from_scan_code(unsigned scan, bool extended);

// The physical key of a USB keyboard usage (HID usage page 7), which SDL's
// scan codes are. The non-US # key is the backslash key of the layouts that
// put it beside Enter.
std::optional<PcKey> pc_key_from_usb_usage(unsigned usage);

struct DesktopKeyDown {
    bool switch_full_screen = false;
    std::vector<KeyEvent> events;
};

// The keys of one desktop window: a key-down and the text it may type,
// through the shared press translator. Alt+Enter (either Alt) switches full
// screen and never reaches the program; held down, the key repeat would
// switch back and forth, so only its first press counts.
class DesktopKeys {
public:
    DesktopKeyDown key_down(std::optional<PcKey> key, const HeldKeys& held, bool repeat,
                            std::optional<PcKey> layout_letter = std::nullopt);
    std::vector<KeyEvent> text(std::string_view utf8) { return press_.text(utf8); }
    // One UTF-16 unit of text (Windows' WM_CHAR): a pair's first half waits
    // for its second; a half without its partner types nothing.
    std::vector<KeyEvent> utf16_text(char16_t unit);
    void key_up() { press_.key_up(); }
    // The system takes the key-down for itself (Alt+F4): its text is no key.
    void drop_text() { press_.drop_text(); }
    // The last key-down was a key of its own: any text the system holds for
    // it, a pending dead-key accent included, must be thrown away.
    bool text_is_taken() const { return press_.text_is_taken(); }

private:
    PressTranslator press_;
    char16_t high_surrogate_ = 0;
};

}  // namespace souradnice
