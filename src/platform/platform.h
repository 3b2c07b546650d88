// What a host gives the program, and nothing more. The services and the drill
// see the machine only through this interface; each host (desktop window,
// script replay, browser) is one implementation of it.
#pragma once

#include <optional>
#include <string_view>

#include "core/keyboard.h"
#include "core/screen.h"

namespace souradnice {

struct TimeOfDay {
    int hours = 0;       // 0..23
    int minutes = 0;     // 0..59
    int seconds = 0;     // 0..59
    int hundredths = 0;  // 0..99
};

// The time as hundredths of a second since midnight, the number a class
// code is to the page's scripts, and back.
inline constexpr int hundredths_since_midnight(const TimeOfDay& t) {
    return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}
inline constexpr TimeOfDay time_of_day_at(int hundredths) {
    return {hundredths / 360000, hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100};
}

// The speaker's beep: a square wave of this pitch, this long.
inline constexpr int beep_hertz = 800;
inline constexpr int beep_milliseconds = 250;

// Thrown by a host that can never deliver another key because the user has
// closed it (the window's close button): the run ends with status 0. Hosts
// throw this, never a type of the services above them.
struct HostClosed {};

class Platform {
public:
    virtual ~Platform() = default;

    // Show the Screen as it is now. Cheap to call when nothing changed.
    virtual void present(const Screen& screen) = 0;

    // Move key events that have arrived into the queue. Never blocks.
    virtual void pump_keys(KeyboardQueue& queue) = 0;

    // Sleep until the host has something new (normally a key, which is then
    // queued). May return with nothing queued; callers poll again. A host
    // that can never deliver another key ends the run here (see the host).
    virtual void wait_event(KeyboardQueue& queue) = 0;

    // The time of day the program sees: the class code's, when the run has
    // one (it stands still, so that every reading pass is seeded as on every
    // other machine started with the same code), or else the host's clock,
    // read only then.
    TimeOfDay time_of_day() { return class_code_ ? *class_code_ : clock(); }

    virtual void beep() = 0;

    // Whether standard input and standard output are both the console.
    virtual bool console_attached() = 0;
    virtual void write_stdout(std::string_view bytes) = 0;

    // A short pause, used only by the run-time error report.
    virtual void pause(int milliseconds) = 0;

    // Put the display back the way it was when the program started.
    virtual void restore_display() = 0;

protected:
    explicit Platform(std::optional<TimeOfDay> class_code = std::nullopt) : class_code_(class_code) {}

private:
    // The host's own time of day.
    virtual TimeOfDay clock() = 0;

    std::optional<TimeOfDay> class_code_;
};

}  // namespace souradnice
