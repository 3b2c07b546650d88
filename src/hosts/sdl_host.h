// The desktop host: a window, the PC keyboard, the speaker. See sdl_host.cpp.
#pragma once

#include <memory>

#include "hosts/desktop_options.h"
#include "platform/platform.h"

namespace souradnice {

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
