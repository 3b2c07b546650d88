// The drill's entry points in the browser, called by the page's script.
#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "class_code_exports.h"
#include "mark_export.h"
#include "core/palette.h"
#include "drill/drill.h"
#include "pass/pass.h"
#include "hosts/web_host.h"
#include "services/numbers.h"
#include "services/services.h"

using namespace souradnice;

// One press from the page (web_key_down): the key's place and its text as
// C strings, the PageModifier bits; how many key events it made for the run
// (0: the key is not the program's).
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_key(const char* code, const char* text, int mods) {
    return web_key_down(code, text, mods);
}

// What the page takes from the C++ rather than keeping a copy:
// [beep's pitch in hertz, its length in milliseconds, then the modifier bits
// of souradnice_key: Shift, Ctrl, Alt, Num Lock].
extern "C" EMSCRIPTEN_KEEPALIVE const int* souradnice_host_facts() {
    static constexpr int facts[] = {beep_hertz, beep_milliseconds, page_shift, page_ctrl, page_alt, page_num_lock};
    return facts;
}

namespace {

// The drill's state in the run in progress, for the answer sheet's look at it
// between keys; null while none runs.
const DrillState* current = nullptr;

// The class code every run takes as its clock; none: the browser's clock.
std::optional<TimeOfDay> class_code;

// What the page's canvas shows, across runs.
PageCanvas canvas;

}  // namespace

// From the next run on, the clock shows the class code: 1. A text that is no
// class code changes nothing: 0.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_use_class_code(const char* text, int length) {
    const std::optional<TimeOfDay> code = read_class_code(text, length);
    if (!code) return 0;
    class_code = code;
    return 1;
}


// One whole run of the drill; resolves (through ASYNCIFY) with its exit status
// once the program has ended. The page may start another run after that.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_run() {
    WebHost host(canvas, class_code);
    auto services = std::make_unique<Services>(host);
    DrillState state;
    current = &state;
    struct Forget {
        ~Forget() { current = nullptr; }
    } forget;
    return run_program(*services, [&state](Services& s) { DrillProgram::run(s, state); });
}

// The picture a run shows, painted at the canvas's width x height device
// pixels for the page to put on it: [pixels, n, then the x, y, width and
// height of each of n parts the canvas does not have yet]. The pixels are R,
// G, B, A bytes, width to a row; n is 0 while nothing new is shown. Valid
// until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const int* souradnice_paint(int width, int height) {
    // A part for each run of changed Screen rows: 175 at most.
    static std::array<int, 2 + 4 * (Screen::height / 2)> answer;
    const std::span<const Rect> parts = canvas.paint({width, height});
    answer[0] = static_cast<int>(reinterpret_cast<std::uintptr_t>(canvas.pixels()));
    answer[1] = static_cast<int>(parts.size());
    for (std::size_t i = 0; i < parts.size() && 4 * i + 5 < answer.size(); ++i) {
        answer[4 * i + 2] = parts[i].x;
        answer[4 * i + 3] = parts[i].y;
        answer[4 * i + 4] = parts[i].width;
        answer[4 * i + 5] = parts[i].height;
    }
    return answer.data();
}

// The 640x350 Screen shown, as R, G, B, A bytes (null while none is), for
// the page's tests. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* souradnice_frame() { return canvas.frame(); }

// Where a waiting run stands in the reading exercise, for the page's answer
// sheet, as the drill's own state has it: [where, count, then letter, x, y of
// each point], where is 0 outside a pass (and nothing follows), 1 while the
// pupil writes the points down, 2 once the drill has listed its answers and
// asks whether to go again. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const int* souradnice_reading() {
    static std::vector<int> answer;
    answer.assign(1, 0);
    if (!current || !current->points_x || !current->points_y) return answer.data();
    const DrillState& state = *current;
    const std::int16_t count = round_int(state.point_count);
    // The repeat question comes only after the list.
    const bool listed = state.waiting.place == Place::repeat;
    answer = {listed ? 2 : 1, count};
    for (std::int16_t i = 1; i <= count; ++i) {
        answer.push_back(static_cast<unsigned char>(state.letters.at(i - 1)));
        answer.push_back(static_cast<int>((*state.points_x)[i]));
        answer.push_back(static_cast<int>((*state.points_y)[i]));
    }
    return answer.data();
}

// The layout is mark_export.h's.
extern "C" EMSCRIPTEN_KEEPALIVE const int* souradnice_mark(const char* written, const int* points, int count) {
    static std::array<int, 1 + pass_shape::points> answer;
    if (!written || !points || count < 0 || count > pass_shape::points) return nullptr;
    answer[0] = 0;
    for (int i = 0; i < count; ++i) {
        const std::string_view x(written);
        written += x.size() + 1;
        const std::string_view y(written);
        written += y.size() + 1;
        const bool right = answer_right(x, y, points[2 * i], points[2 * i + 1]);
        answer[static_cast<std::size_t>(i) + 1] = right ? 1 : 0;
        answer[0] += right ? 1 : 0;
    }
    return answer.data();
}

#ifdef SOURADNICE_WEB_FAULT
// The self-test build's run: one key, then a service given an argument it
// cannot take, which the drill itself never does.
extern "C" EMSCRIPTEN_KEEPALIVE int souradnice_run_fault() {
    WebHost host(canvas);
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
