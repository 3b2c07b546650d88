// The drill's entry points in the browser, called by the page's script.
#include <emscripten.h>

#include <memory>

#include "core/palette.h"
#include "drill/drill.h"
#include "hosts/web_host.h"
#include "services/services.h"

using namespace souradnice;

extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_key(const char* code, const char* text, int mods) {
    return web_key_down(code, text, mods);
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
        wait_key_text(s);
        round_int(1e9);
    });
}
#endif

// The palette as the canvas shows it, 0xRRGGBB, for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_palette(int color) {
    const Rgb c = palette_rgb(static_cast<Color>(color));
    return c.r << 16 | c.g << 8 | c.b;
}
