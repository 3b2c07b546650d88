// The state the services own, from program start to program end. It is
// passed explicitly to every service; there are no hidden globals.
#pragma once

#include <cstdint>

#include "core/keyboard.h"
#include "core/screen.h"
#include "platform/platform.h"

namespace souradnice {

// The text rows that end_line scrolls, both 1-based and included. Row 25 lies
// below every window and never scrolls.
struct TextWindow {
    std::int16_t top = 1;
    std::int16_t bottom = 24;
    friend bool operator==(const TextWindow&, const TextWindow&) = default;
};

struct Services {
    explicit Services(Platform& host) : platform(host) {}
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    Platform& platform;
    Screen screen;
    bool graphics_mode = false;  // false: still the start-up text display
    TextCursor cursor;
    TextWindow window;
    Color foreground = 7;        // 15 once the graphics mode is entered
    KeyboardQueue keys;
    bool function_key_line = false;
    std::uint32_t random_state = 0x050000;  // 24 bits
};

}  // namespace souradnice
