// The browser host. See web_host.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/screen.h"
#include "platform/platform.h"
#include "platform/shown_frame.h"

namespace souradnice {

class WebHost final : public Platform {
public:
    // With a fixed clock (a class code) every reading of the time gives it.
    explicit WebHost(std::optional<TimeOfDay> fixed_clock = std::nullopt);

    void present(const Screen& screen) override;
    void pump_keys(KeyboardQueue& queue) override;
    void wait_event(KeyboardQueue& queue) override;
    TimeOfDay time_of_day() override;
    void beep() override;
    bool console_attached() override { return false; }
    void write_stdout(std::string_view bytes) override;
    void pause(int milliseconds) override;
    void restore_display() override;

private:
    std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(Screen::width * Screen::height * 4);
    ShownFrame shown_;  // what the canvas shows; nothing before the first frame
    std::optional<TimeOfDay> fixed_clock_;
};

// The page's keydown, as the keymap wants it: the physical key
// (KeyboardEvent.code), the character the layout types (KeyboardEvent.key
// when it is one character, else ""), and the modifiers (1 Shift, 2 Ctrl,
// 4 Alt, 8 Num Lock; AltGr already taken out of Ctrl and Alt). Queues the
// press's key events for the program and says how many; 0 tells the page
// that the key is not the program's.
int web_key_down(std::string_view code, std::string_view text, int mods);

}  // namespace souradnice
