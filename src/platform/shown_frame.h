// The picture a host shows, kept so that presenting an unchanged Screen
// costs one comparison instead of a repaint.
#pragma once

#include <memory>

#include "core/screen.h"

namespace souradnice {

class ShownFrame {
public:
    // Whether screen differs from the picture shown (or none is shown yet);
    // if so, it is what is shown from now on.
    bool update(const Screen& screen) {
        if (!shown_) {
            shown_ = std::make_unique<Screen>(screen);
            return true;
        }
        if (*shown_ == screen) return false;
        *shown_ = screen;
        return true;
    }

    // The host's picture is gone (the display was put back).
    void forget() { shown_.reset(); }

    // Nothing before the first update.
    const Screen* shown() const { return shown_.get(); }

private:
    std::unique_ptr<Screen> shown_;  // 224 KB: on the heap, not in a host's frame
};

}  // namespace souradnice
