// The browser host. See web_host.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "core/screen.h"
#include "hosts/window_painter.h"
#include "platform/platform.h"
#include "platform/shown_frame.h"

namespace souradnice {

// The page's canvas, painted in the module: the Screen a run showed last,
// scaled to the canvas's own device pixels when the page asks for them (at
// a new frame, or at another size). The page has one canvas, so it outlives
// the runs.
class PageCanvas {
public:
    // Whether screen differs from the picture shown (or none is shown yet);
    // if so, it is the one shown from now on.
    bool show(const Screen& screen);
    // The display was put back: nothing is shown, and the page has blacked
    // its canvas.
    void forget();

    // The picture shown, painted at size over the whole of pixels(), for a
    // canvas that is black at a new size and after forget(): only the parts
    // that differ from what the canvas has. Returns them (none while nothing
    // is shown), valid until the next painting; the rest of pixels() is not
    // to be read.
    std::span<const Rect> paint(Size size);
    // R, G, B, A bytes, the painted width to a row.
    const std::uint32_t* pixels() const { return pixels_.get(); }

    // The Screen shown as R, G, B, A bytes, 640 to a row; none while nothing is.
    const std::uint8_t* frame();

private:
    ShownFrame shown_;
    std::optional<WindowPainter> painter_;  // none until a picture is painted
    std::unique_ptr<std::uint32_t[]> pixels_;
    Size size_;  // of pixels_
    std::unique_ptr<std::uint8_t[]> rgba_;  // made when first asked for
};

class WebHost final : public Platform {
public:
    // With a fixed clock (a class code) every reading of the time gives it.
    explicit WebHost(PageCanvas& canvas, std::optional<TimeOfDay> fixed_clock = std::nullopt);

    void present(const Screen& screen) override;
    void pump_keys(KeyboardQueue& queue) override;
    void wait_event(KeyboardQueue& queue) override;
    void beep() override;
    bool console_attached() override { return false; }
    void write_stdout(std::string_view bytes) override;
    void pause(int milliseconds) override;
    void restore_display() override;

private:
    TimeOfDay clock() override;

    PageCanvas& canvas_;
};

// The modifier bits of a keydown the page hands over (the page reads them
// from the module).
enum PageModifier : int { page_shift = 1, page_ctrl = 2, page_alt = 4, page_num_lock = 8 };

// The page's keydown, as the keymap wants it: the physical key
// (KeyboardEvent.code), the character the layout types (KeyboardEvent.key
// when it is one character, else ""), and the PageModifier bits (AltGr
// already taken out of Ctrl and Alt). Queues the
// press's key events for the program and says how many; 0 tells the page
// that the key is not the program's.
int web_key_down(std::string_view code, std::string_view text, int mods);

}  // namespace souradnice
