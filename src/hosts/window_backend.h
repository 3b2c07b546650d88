// What a desktop window backend owes the desktop host (desktop_host.h), and
// what the host gives it back: the whole contract between them. A backend
// is one system's calls (SDL on Linux, the Windows API) and nothing else;
// every decision the two share (what a key means, when to paint, when to
// beep, when to let the sound device go, the class code's clock, the
// first-frame report) is the host's.
//
// A new backend starts from this file: implement every function of
// WindowBackend, call WindowEvents as things happen, and keep to the rules
// under each. None of them throws, but open() (DisplayUnavailable).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "hosts/window_painter.h"
#include "platform/keymap.h"

namespace souradnice {

// The shift keys held at a key-down, as the system reports them.
struct HeldKeys {
    bool shift = false;
    bool ctrl = false;
    bool left_alt = false;
    bool right_alt = false;
    bool mode_switch = false;  // X's Mode_switch: the layout's shift that AltGr is too
    bool num_lock = false;
};

// One key-down as the system gives it.
struct WindowKeyDown {
    std::optional<PcKey> key;            // the physical key; none for a key no PC has
    HeldKeys held;
    bool repeat = false;                 // the key repeat, not a new press
    std::optional<PcKey> layout_letter;  // the letter the user's layout puts on the key
};

// What the host takes from its window, as it happens. A backend calls these
// only from inside its own functions (poll, wait, and open or
// switch_full_screen when the system calls back at once), on its own thread,
// and never from its destructor: the host may be gone by then. None of them
// throws.
class WindowEvents {
public:
    // Returns whether the key-down is taken as a key of its own: then any
    // text the system holds for it, a pending dead-key accent included, is
    // to be thrown away and never handed over.
    virtual bool key_down(const WindowKeyDown& down) = 0;
    virtual void key_up() = 0;
    // Text typed in the user's layout: UTF-8, or one UTF-16 unit at a time.
    virtual void text(std::string_view utf8) = 0;
    virtual void text_unit(char16_t unit) = 0;
    // The system takes the last key-down for itself (Alt+F4 on Windows).
    virtual void system_key() = 0;
    // The user asked the window to close: the run ends once the backend's
    // poll or wait returns.
    virtual void close_requested() = 0;
    // The window's pixels are new (another size, another format) or lost:
    // the host paints every one and shows them before this returns.
    virtual void repaint() = 0;

protected:
    ~WindowEvents() = default;
};

// The window's pixels to paint, valid until the next show().
struct WindowSurface {
    WindowPixels pixels;    // none (null) when the window has none now
    WindowColours colours;  // the 16 colours in the pixels' format
    bool fresh = false;     // not what the last painting left: paint them all
};

class WindowBackend {
public:
    // Opens the window (at first_window_size() of the room the desktop
    // leaves, never smaller than smallest_window, titled "Souřadnice" with
    // the program's icon), in full screen when asked, and shown. Events go to
    // events from now on. Throws DisplayUnavailable when there is no display
    // or no window.
    virtual void open(WindowEvents& events, bool full_screen) = 0;

    // The pixels to paint the window into; then show() with what changed.
    virtual WindowSurface surface() = 0;
    // Shows the parts of the surface the host painted (none: nothing
    // changed, but what the system may have lost is shown again).
    virtual void show(std::span<const Rect> changed) = 0;

    // Hands over every event that has arrived; never blocks.
    virtual void poll() = 0;
    // Sleeps until an event arrives (or the timeout passes, when there is
    // one), then hands over every event that has arrived. Must not spin:
    // a waiting drill costs no CPU.
    virtual void wait(std::optional<std::chrono::milliseconds> timeout) = 0;

    // Full screen and back, by whatever means the system offers.
    virtual void switch_full_screen() = 0;
    // The window goes; the desktop it covered shows again.
    virtual void hide() = 0;

    // Queues 16-bit mono samples at tone_rate behind those still playing,
    // opening the sound device when it is not open; false when there is no
    // sound device (the host asks no more then). The samples stay alive and
    // unchanged as long as the backend.
    virtual bool play(std::span<const std::int16_t> samples) = 0;
    // Samples queued and not yet played, the one playing counted whole
    // where the system cannot tell.
    virtual std::size_t samples_queued() = 0;
    // Lets the sound device go, once nothing is queued: an open one keeps
    // a mixer busy even in silence. Play opens it again.
    virtual void stop_sound() = 0;

    // The local time of day from the system's clock.
    struct ClockReading {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;  // 60 in a leap second
        int milliseconds = 0;
    };
    virtual ClockReading local_time() = 0;
    virtual bool console_attached() = 0;
    virtual void write_stdout(std::string_view bytes) = 0;
    virtual void write_stderr(std::string_view bytes) = 0;
    virtual void sleep(int milliseconds) = 0;

protected:
    ~WindowBackend() = default;
};

}  // namespace souradnice
