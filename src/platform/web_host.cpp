// Browser host (WebAssembly, built with Emscripten and ASYNCIFY).
//
// The Screen is painted into the page's canvas through an RGBA buffer in the
// palette's colours; keys come from the page's keydown events, translated by
// the shared keymap; the beep is a WebAudio tone and the clock is the local
// time of day. The program runs as one sequential call: every wait for a key
// suspends it (ASYNCIFY) and hands the thread back to the browser until the
// next key, so an idle drill costs no CPU.
//
// It cannot: tell a console to the program (standard output goes to the
// page, so a run-time error ends without a key wait), keep anything between
// runs, or see keys the browser keeps for itself (Ctrl+W, Ctrl+T, ...).
//
// Depends on: Emscripten (EM_JS/EM_ASYNC_JS, ASYNCIFY, C++ exceptions), the
// drill, the keymap, and the page's script (web/souradnice-page.js), which
// provides Module.host.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drill/drill.h"
#include "platform/keymap.h"
#include "platform/platform.h"
#include "services/program.h"
#include "services/services.h"

// The page's side: plain functions over Module.host, no state of ours.
EM_JS(void, js_present, (const std::uint8_t* rgba, int width, int height), {
    Module.host.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// The next queued key as kind * 256 + code, or -1 when none is waiting.
EM_JS(int, js_take_key, (), { return Module.host.takeKey(); });
// Resolves when a key has arrived (at once if one is already waiting).
EM_ASYNC_JS(void, js_wait_key, (), { await Module.host.keyArrived(); });
EM_ASYNC_JS(void, js_sleep, (int milliseconds), {
    await new Promise(resolve => setTimeout(resolve, milliseconds));
});
// Hundredths of a second since local midnight.
EM_JS(int, js_clock, (), { return Module.host.clock(); });
EM_JS(void, js_beep, (), { Module.host.beep(); });
EM_JS(void, js_write_stdout, (const char* bytes, int length), {
    Module.host.writeStdout(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, js_restore_display, (), { Module.host.restoreDisplay(); });

namespace souradnice {
namespace {

class WebHost final : public Platform {
public:
    void present(const Screen& screen) override {
        if (shown_ && *shown_ == screen) return;
        const auto pixels = screen.pixels();
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const Rgb c = palette_rgb(pixels[i]);
            rgba_[4 * i] = c.r;
            rgba_[4 * i + 1] = c.g;
            rgba_[4 * i + 2] = c.b;
            rgba_[4 * i + 3] = 255;
        }
        js_present(rgba_.data(), Screen::width, Screen::height);
        if (!shown_) shown_ = std::make_unique<Screen>();
        *shown_ = screen;
    }

    void pump_keys(KeyboardQueue& queue) override {
        for (int packed = js_take_key(); packed >= 0; packed = js_take_key())
            queue.push(KeyEvent{static_cast<KeyEvent::Kind>(packed >> 8),
                                static_cast<std::uint8_t>(packed & 0xff)});
    }

    void wait_event(KeyboardQueue& queue) override {
        js_wait_key();
        pump_keys(queue);
    }

    TimeOfDay time_of_day() override {
        const int t = js_clock();
        return {t / 360000, t / 6000 % 60, t / 100 % 60, t % 100};
    }

    void beep() override { js_beep(); }
    bool console_attached() override { return false; }
    void write_stdout(std::string_view bytes) override {
        js_write_stdout(bytes.data(), static_cast<int>(bytes.size()));
    }
    void pause(int milliseconds) override { js_sleep(milliseconds); }

    void restore_display() override {
        shown_.reset();
        js_restore_display();
    }

private:
    std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(Screen::width * Screen::height * 4);
    std::unique_ptr<Screen> shown_;  // what the canvas shows; none before the first frame
};

int pack(KeyEvent key) { return static_cast<int>(key.kind) << 8 | key.code; }

}  // namespace
}  // namespace souradnice

using namespace souradnice;

// The page's keydown, as the keymap wants it: the physical key (event.code),
// the character the layout types (event.key when it is one character, else
// ""), and the modifiers (1 Shift, 2 Ctrl, 4 Alt, 8 Num Lock; AltGr already
// taken out of Ctrl and Alt). Writes the packed events into out and returns
// how many; 0 tells the page that the key is not the program's.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_key(const char* code, const char* text, int mods,
                                                   int* out, int capacity) {
    const Modifiers m{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0, (mods & 8) != 0};
    const std::string_view typed(text);
    const std::vector<KeyEvent> events =
        PressTranslator::press(pc_key_from_dom_code(code), m, letter_key(typed), typed);
    int n = 0;
    for (KeyEvent event : events)
        if (n < capacity) out[n++] = pack(event);
    return n;
}

// One whole run of the drill; resolves (through ASYNCIFY) with its exit status
// once the program has ended. The page may start another run after that.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_run() {
    WebHost host;
    auto services = std::make_unique<Services>(host);
    return run_program(*services, run_drill);
}

#ifdef SOURADNICE_WEB_FAULT
// The self-test build's run: one key, then a service given an argument it
// cannot take, which the drill itself never does.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_run_fault() {
    WebHost host;
    auto services = std::make_unique<Services>(host);
    return run_program(*services, [](Services& s) {
        set_graphics_mode(s, graphics_mode_640x350);
        while (poll_key(s).empty()) idle(s);
        round_int(1e9);
    });
}
#endif

// The palette as the canvas shows it, 0xRRGGBB, for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_palette(int color) {
    const Rgb c = palette_rgb(static_cast<Color>(color));
    return c.r << 16 | c.g << 8 | c.b;
}
