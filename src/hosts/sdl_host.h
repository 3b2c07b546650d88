// The desktop host: a window, the PC keyboard, the speaker. See sdl_host.cpp.
#pragma once

#include <memory>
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

class SdlHost final : public Platform {
public:
    // Opens the window; throws DisplayUnavailable.
    explicit SdlHost(const DesktopOptions& options);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void present(const Screen& screen) override;
    void pump_keys(KeyboardQueue& queue) override;
    void wait_event(KeyboardQueue& queue) override;
    TimeOfDay time_of_day() override;
    void beep() override;
    bool console_attached() override;
    void write_stdout(std::string_view bytes) override;
    void pause(int milliseconds) override;
    void restore_display() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace souradnice
