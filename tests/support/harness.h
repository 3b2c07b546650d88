// A program's services on the script host, for tests that drive services.
#pragma once

#include <string>
#include <vector>

#include "hosts/script_host.h"
#include "services/services.h"

namespace souradnice::testing {

struct Harness {
    ScriptHost host;
    Services s{host};

    // The screen as the drill has it once its graphics mode is on.
    Harness& in_graphics_mode() {
        set_graphics_mode(s, graphics_mode_640x350);
        return *this;
    }

    void type(const std::vector<KeyEvent>& keys) { host.add_keys(keys); }

    // Count of pixels with colour c inside the rectangle [x0, x1] x [y0, y1].
    int count(Color c, int x0 = 0, int y0 = 0, int x1 = Screen::width - 1,
              int y1 = Screen::height - 1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += s.screen.pixel(x, y) == c;
        return n;
    }
};

// Keys typed as text: each byte is a character key.
inline std::vector<KeyEvent> chars(std::string_view text) {
    std::vector<KeyEvent> keys;
    for (unsigned char c : text) keys.push_back(KeyEvent::character(c));
    return keys;
}

}  // namespace souradnice::testing
