// The Windows host: a window, the PC keyboard, the speaker. See win32_host.cpp.
#pragma once

#include <memory>
#include <string_view>

#include "hosts/desktop_options.h"
#include "platform/platform.h"

namespace souradnice {

class Win32Host final : public Platform {
public:
    // Opens the window; throws DisplayUnavailable.
    explicit Win32Host(const DesktopOptions& options);
    ~Win32Host() override;
    Win32Host(const Win32Host&) = delete;
    Win32Host& operator=(const Win32Host&) = delete;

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

// Shows a message of the command line (UTF-8): on standard output, or
// standard error when it is a complaint, if the program has them (redirected,
// or the console it was started from); a program started by a double click
// has neither, and shows it in a message box instead.
void show_message(std::string_view utf8, bool complaint);

}  // namespace souradnice
