// Cost of the drill's lines: the plane's axes and ticks, a point's guide
// lines and its cross, and a long line that has to be clipped.
#include <benchmark/benchmark.h>

#include "hosts/script_host.h"
#include "services/services.h"

namespace souradnice {
namespace {

struct Drawing {
    ScriptHost host;
    Services s{host};
    Drawing() { set_graphics_mode(s, graphics_mode_640x350); }
};

// Axes and ticks of the plotting plane: 2 axes, 23 x ticks, 17 y ticks.
void draw_plane_lines(Services& s) {
    draw_line(s, {40, 175}, {600, 175}, 12);
    draw_line(s, {320, 36}, {320, 294}, 12);
    for (float t = 56; t <= 584; t += 24) draw_line(s, {t, 173}, {t, 177}, -1);
    for (float t = 63; t <= 287; t += 14) draw_line(s, {318, t}, {322, t}, -1);
}

void BM_PlaneAxesAndTicks(benchmark::State& state) {
    Drawing d;
    for (auto _ : state) {
        draw_plane_lines(d.s);
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
    // 561 + 259 + 23 * 5 + 17 * 5 pixels.
    state.SetItemsProcessed(state.iterations() * 1020);
}
BENCHMARK(BM_PlaneAxesAndTicks);

// The point [3;-5]: its guide lines to the x axis and to the y axis.
void BM_GuideLines(benchmark::State& state) {
    Drawing d;
    for (auto _ : state) {
        draw_line(d.s, {392, 245}, {392, 175}, 7);
        draw_line(d.s, {392, 245}, {320, 245}, 7);
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
    state.SetItemsProcessed(state.iterations() * (71 + 73));
}
BENCHMARK(BM_GuideLines);

// The two strokes of a cross at a half pixel, as the drill draws them.
void BM_Cross(benchmark::State& state) {
    Drawing d;
    const float px = 320.5f, py = 175.0f;
    for (auto _ : state) {
        draw_line(d.s, {px - 2, py - 2}, {px + 2, py + 2}, 13);
        draw_line(d.s, {px - 2, py + 2}, {px + 2, py - 2}, 13);
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_Cross);

// Far-off ends: four clipping passes before the 640 visible pixels.
void BM_ClippedLongLine(benchmark::State& state) {
    Drawing d;
    for (auto _ : state) {
        draw_line(d.s, {-30000, -10000}, {30000, 10000}, 15);
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
}
BENCHMARK(BM_ClippedLongLine);

}  // namespace
}  // namespace souradnice
