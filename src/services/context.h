// The state the services own, from program start to program end. It is
// passed explicitly to every service; there are no hidden globals.
#pragma once

#include <cstdint>

#include "core/keyboard.h"
#include "core/screen.h"
#include "platform/platform.h"

namespace souradnice {

struct Services {
    explicit Services(Platform& host) : platform(host) {}
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    Platform& platform;
    Screen screen;
    bool graphics_mode = false;  // false: still the start-up text display
    TextCursor cursor;
    Color foreground = 7;        // 15 once the graphics mode is entered
    KeyboardQueue keys;
    bool function_key_line = false;
    std::uint32_t random_state = 0x050000;  // 24 bits
};

}  // namespace souradnice
