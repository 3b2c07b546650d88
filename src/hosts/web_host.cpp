// Browser host (WebAssembly, built with Emscripten and ASYNCIFY).
//
// The Screen is painted into the page's canvas through an RGBA buffer in the
// palette's colours; keys come from the page's keydown events, translated by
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
// keymap, and the page's script (web/souradnice-page.js), which provides
// Module.host. The program's entry points are in app/web/main.cpp.
#include "hosts/web_host.h"

#include <emscripten.h>

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "core/palette.h"
#include "platform/keymap.h"

// The page's side: plain functions over Module.host, no state of ours.
EM_JS(void, js_present, (const std::uint8_t* rgba, int width, int height), {
    Module.host.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// Resolves when the page has handed over a key.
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

// Keys the page has handed over and no run has taken yet. The page has one
// keyboard, so the inbox lives as long as the module.
std::deque<KeyEvent>& inbox() {
    static std::deque<KeyEvent> keys;
    return keys;
}

}  // namespace

// Keys of an ended run do not carry over.
WebHost::WebHost(std::optional<TimeOfDay> fixed_clock) : fixed_clock_(fixed_clock) { inbox().clear(); }

void WebHost::present(const Screen& screen) {
    if (!shown_.update(screen)) return;
    to_rgba(screen, rgba_);
    js_present(rgba_.data(), Screen::width, Screen::height);
}

void WebHost::pump_keys(KeyboardQueue& queue) {
    for (; !inbox().empty(); inbox().pop_front()) queue.push(inbox().front());
}

void WebHost::wait_event(KeyboardQueue& queue) {
    if (inbox().empty()) js_wait_key();
    pump_keys(queue);
}

TimeOfDay WebHost::time_of_day() {
    return fixed_clock_ ? *fixed_clock_ : time_of_day_at(js_clock());
}

void WebHost::beep() { js_beep(); }

void WebHost::write_stdout(std::string_view bytes) {
    js_write_stdout(bytes.data(), static_cast<int>(bytes.size()));
}

void WebHost::pause(int milliseconds) { js_sleep(milliseconds); }

void WebHost::restore_display() {
    shown_.forget();
    js_restore_display();
}

int web_key_down(std::string_view code, std::string_view text, int mods) {
    const Modifiers m{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0, (mods & 8) != 0};
    const std::vector<KeyEvent> events =
        PressTranslator::press(pc_key_from_dom_code(code), m, letter_key(text), text);
    for (KeyEvent event : events) inbox().push_back(event);
    return static_cast<int>(events.size());
}

}  // namespace souradnice
