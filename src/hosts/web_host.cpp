// Browser host (WebAssembly, built with Emscripten and ASYNCIFY).
//
// The Screen is painted here, at the canvas's own device pixels (the painter
// the desktop windows use, over the whole canvas), and the page puts the
// rows that changed on its canvas; keys come from the page's keydown events, translated by
// the shared keymap; the beep is a WebAudio tone and the clock is the local
// time of day, or a class code's time when the entry gives one. The program runs as one sequential call: every wait for a key
// suspends it (ASYNCIFY) and hands the thread back to the browser until the
// next key, so an idle drill costs no CPU.
//
// It cannot: tell a console to the program (standard output goes to the
// page, so a run-time error ends without a key wait), keep anything between
// runs, or see keys the browser keeps for itself (Ctrl+W, Ctrl+T, ...).
//
// The page's keydowns are translated here and wait in the host's inbox, the
// one keyboard of the page, until the program takes them; the page's script
// only learns whether a key was the program's and wakes a waiting run.
//
// Depends on: Emscripten (EM_JS/EM_ASYNC_JS, ASYNCIFY, C++ exceptions), the
// keymap, the window painter, and the page's module wrapper (web/page/souradnice-module.js), which
// provides Module.host. The program's entry points are in app/web/main.cpp.
#include "hosts/web_host.h"

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string_view>
#include <vector>

#include "core/palette.h"
#include "platform/keymap.h"

// The page's side: plain functions over Module.host, no state of ours.
// A new picture: the page asks for it at its canvas's size (PageCanvas::paint).
EM_JS(void, js_present, (), { Module.host.present(); });
// Resolves when the page has handed over a key.
EM_ASYNC_JS(void, js_wait_key, (), { await Module.host.keyArrived(); });
EM_ASYNC_JS(void, js_sleep, (int milliseconds), {
    await new Promise(resolve => setTimeout(resolve, milliseconds));
});
EM_JS(void, js_beep, (), { Module.host.beep(); });
EM_JS(void, js_write_stdout, (const char* bytes, int length), {
    Module.host.writeStdout(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, js_restore_display, (), { Module.host.restoreDisplay(); });

namespace souradnice {
namespace {

// Keys the page has handed over and no run has taken yet. The page has one
// keyboard, so the inbox lives as long as the module.
std::deque<KeyEvent>& inbox() {
    static std::deque<KeyEvent> keys;
    return keys;
}

// The palette as the canvas's R, G, B, A bytes, one 32-bit pixel each
// (WebAssembly is little-endian).
WindowColours canvas_colours() {
    WindowColours colours{};
    // Once a page: the loop is kept short rather than fast.
#pragma clang loop unroll(disable)
    for (Color c = 0; c < 16; ++c) {
        const Rgb rgb = palette_rgb(c);
        colours[c] = 0xFF000000u | std::uint32_t{rgb.b} << 16 | std::uint32_t{rgb.g} << 8 | rgb.r;
    }
    return colours;
}

// The browser's local time of day (Emscripten's clock and localtime read
// the page's Date).
TimeOfDay local_time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace

bool PageCanvas::show(const Screen& screen) { return shown_.update(screen); }

void PageCanvas::forget() {
    shown_.forget();
    painter_.reset();
}

std::span<const Rect> PageCanvas::paint(Size size) {
    if (!shown_.shown() || size.width <= 0 || size.height <= 0) return {};
    // The page's canvas is black at a new size and once the display was put
    // back: only what is not black needs painting (a third, on the menu).
    if (!painter_ || !(size == size_)) {
        if (!(size == size_))
            pixels_.reset(new std::uint32_t[static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)]);
        size_ = size;
        if (!painter_) painter_.emplace(canvas_colours(), Placement::whole);
        painter_->take_as_black(size);
    }
    return painter_->paint(*shown_.shown(), {pixels_.get(), size.width, size}, false);
}

const std::uint8_t* PageCanvas::frame() {
    if (!shown_.shown()) return nullptr;
    constexpr std::size_t bytes = std::size_t{Screen::width} * Screen::height * 4;
    if (!rgba_) rgba_.reset(new std::uint8_t[bytes]);
    to_rgba(*shown_.shown(), {rgba_.get(), bytes});
    return rgba_.get();
}

// Keys of an ended run do not carry over.
WebHost::WebHost(PageCanvas& canvas, std::optional<TimeOfDay> fixed_clock)
    : Platform(fixed_clock), canvas_(canvas) {
    inbox().clear();
}

void WebHost::present(const Screen& screen) {
    if (canvas_.show(screen)) js_present();
}

void WebHost::pump_keys(KeyboardQueue& queue) {
    for (; !inbox().empty(); inbox().pop_front()) queue.push(inbox().front());
}

void WebHost::wait_event(KeyboardQueue& queue) {
    if (inbox().empty()) js_wait_key();
    pump_keys(queue);
}

TimeOfDay WebHost::clock() { return local_time_of_day(); }

void WebHost::beep() { js_beep(); }

void WebHost::write_stdout(std::string_view bytes) {
    js_write_stdout(bytes.data(), static_cast<int>(bytes.size()));
}

void WebHost::pause(int milliseconds) { js_sleep(milliseconds); }

void WebHost::restore_display() {
    canvas_.forget();
    js_restore_display();
}

int web_key_down(std::string_view code, std::string_view text, int mods) {
    const Modifiers m{(mods & page_shift) != 0, (mods & page_ctrl) != 0, (mods & page_alt) != 0,
                      (mods & page_num_lock) != 0};
    const std::vector<KeyEvent> events =
        PressTranslator::press(pc_key_from_dom_code(code), m, letter_key(text), text);
    for (KeyEvent event : events) inbox().push_back(event);
    return static_cast<int>(events.size());
}

}  // namespace souradnice
