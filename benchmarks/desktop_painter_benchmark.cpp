// The desktop window's own scaling: the 640x350 Screen painted into a
// window's 32-bit pixels at the usual window sizes, all of it (a new or
// resized window) and after one key (only the rows that changed). 640x480
// is the smallest picture of nearest pixels, 548x411 and 320x240 averaged
// ones (columns; columns and rows), as on small tablets and narrow windows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/palette.h"
#include "headless/run_to_end.h"
#include "hosts/script_host.h"
#include "hosts/window_painter.h"
#include "services/services.h"

namespace souradnice {
namespace {

// The plotting screen with four points, as a pupil sees it while typing.
std::unique_ptr<Screen> plotting_screen(std::string_view keys) {
    std::vector<KeyEvent> events;
    for (unsigned char c : keys) events.push_back(KeyEvent::character(c));
    ScriptHost host(events);
    auto services = std::make_unique<Services>(host);
    run_to_end_of_keys(*services);
    return std::make_unique<Screen>(services->screen);
}

constexpr std::string_view four_points = "13\r-5\rA-7\r2\rA0\r0\rA10.5\r8\rA";

WindowColours colours() {
    WindowColours c{};
    for (Color i = 0; i < 16; ++i) c[i] = palette_argb(i);
    return c;
}

void BM_PaintWholeWindow(benchmark::State& state) {
    const Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const auto screen = plotting_screen(four_points);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width * size.height));
    WindowPainter painter(colours());
    for (auto _ : state) {
        painter.paint(*screen, {pixels.data(), size.width, size}, true);
        benchmark::ClobberMemory();
    }
    const Rect p = letterbox(size);
    state.SetItemsProcessed(state.iterations() * p.width * p.height);  // picture pixels
}
BENCHMARK(BM_PaintWholeWindow)->Args({320, 240})->Args({548, 411})->Args({640, 480})->Args({1280, 960})->Args({1920, 1080})->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

// One digit typed into the entry: the rows of that text row, every other
// key-press between the same two Screens.
void BM_PaintAfterAKey(benchmark::State& state) {
    const Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const auto before = plotting_screen(four_points);
    const auto after = plotting_screen(std::string(four_points) + "7");
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width * size.height));
    WindowPainter painter(colours());
    painter.paint(*before, {pixels.data(), size.width, size}, true);
    bool flip = false;
    for (auto _ : state) {
        const auto& changed = painter.paint(flip ? *before : *after, {pixels.data(), size.width, size}, false);
        if (changed.empty()) {
            state.SkipWithError("the key changed nothing on the screen");
            break;
        }
        flip = !flip;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintAfterAKey)->Args({548, 411})->Args({640, 480})->Args({1280, 960})->Args({1920, 1080})->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace souradnice
