// What the desktop hosts (SDL on Linux, the Windows API) do alike, written
// once and free of any system's calls: the window's first size (the painter
// that letterboxes the Screen into it is window_painter.h, which the page's
// canvas shares), the keys a desktop window gets (Alt+Enter, AltGr, the
// letter a layout puts on a key, the PC's scan codes, UTF-16 text), the
// speaker's tone, the clock and the first-frame report. A host file holds
// only what its system asks for in calls of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/keyboard.h"
#include "core/screen.h"
#include "hosts/window_painter.h"
#include "platform/keymap.h"
#include "platform/platform.h"

namespace souradnice {

// The inside of a window never gets smaller than this.
inline constexpr Size smallest_window{320, 240};

// The inside of the window at its start: 4:3 at twice 640x480, or 1.5 times,
// when that and the window's frame fit in the room the desktop leaves
// (its work area); 640x480 otherwise.
Size first_window_size(Size room, Size frame);

// The shift keys held at a key-down, as the system reports them.
struct HeldKeys {
    bool shift = false;
    bool ctrl = false;
    bool left_alt = false;
    bool right_alt = false;
    bool mode_switch = false;  // X's Mode_switch: the layout's shift that AltGr is too
    bool num_lock = false;
};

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

// The PC speaker's beep: a quarter of a second of an 800 Hz square wave, as
// 16-bit mono samples at tone_rate.
inline constexpr int tone_rate = 22050;
std::vector<std::int16_t> beep_tone();

// The local clock as a system reads it.
struct ClockReading {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;  // 60 in a leap second
    int milliseconds = 0;
};

// The time of day the program sees: the class code's, which stands still,
// or else the local clock's (read only then).
template <class ReadClock>
TimeOfDay desktop_time(const std::optional<TimeOfDay>& fixed_clock, ReadClock read_clock) {
    if (fixed_clock) return *fixed_clock;
    const ClockReading now = read_clock();
    return {now.hours, now.minutes, now.seconds < 59 ? now.seconds : 59, now.milliseconds / 10};
}

// The line that tells when the program's first picture was shown, for the
// start-up benchmarks: "first frame at SECONDS.NANOSECONDS" since the Unix
// epoch, given once, and only when asked for.
class FirstFrameReport {
public:
    explicit FirstFrameReport(bool wanted) : wanted_(wanted) {}
    std::optional<std::string> shown(std::chrono::system_clock::time_point now);

private:
    bool wanted_;
    bool done_ = false;
};

}  // namespace souradnice
