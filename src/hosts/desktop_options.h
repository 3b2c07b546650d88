// What the desktop program tells its window, on Linux (SDL) and Windows alike.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

namespace souradnice {

// There is no display to open a window on (or the window cannot be made).
// The reason is English and the program translates it (po/ holds each, as
// the translations test collects every DisplayUnavailable("...")); the
// detail is the system's own words, shown as they are.
struct DisplayUnavailable : std::runtime_error {
    explicit DisplayUnavailable(const char* reason, const std::string& detail = {})
        : std::runtime_error(detail.empty() ? std::string(reason) : std::string(reason) + " (" + detail + ")"),
          reason(reason),
          detail(detail) {}
    const char* reason;
    std::string detail;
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
