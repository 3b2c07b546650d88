// What the desktop program tells its window, on Linux (SDL) and Windows alike.
#pragma once

#include <optional>
#include <stdexcept>

#include "platform/platform.h"

namespace souradnice {

// There is no display to open a window on (or the window cannot be made).
struct DisplayUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DesktopOptions {
    bool fullscreen = false;
    // Write the time of the first frame shown to standard error (for timing).
    bool report_first_frame = false;
    // A class code: the clock stands still at this time, so every reading
    // pass is seeded as on every other machine started with the same code.
    std::optional<TimeOfDay> fixed_clock;
};

}  // namespace souradnice
