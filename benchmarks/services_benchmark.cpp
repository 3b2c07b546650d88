// Services on their everyday work: one full row of text, the numbers of the
// drill's labels both ways, and the empty poll the key waits spin on. The
// drill's lines are in lines_benchmark.cpp.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "hosts/script_host.h"
#include "services/services.h"

namespace souradnice {
namespace {

struct Bench {
    ScriptHost host;
    Services s{host};
    Bench() { set_graphics_mode(s, graphics_mode_640x350); }
};

// The longest row the drill writes: 79 cells of the reading request, and one more.
void BM_PrintTextFullRow(benchmark::State& state) {
    Bench b;
    const std::string row =
        cp852("ZAPIŠ SI SOUŘADNICE VYZNAČENÝCH BODŮ A PRO KONTROLU SOUŘADNIC ZMÁČKNI COKOLIV !") + " ";
    for (auto _ : state) {
        locate(b.s, 23, 1);
        print_text(b.s, row);
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}
BENCHMARK(BM_PrintTextFullRow);

// Values as labels and axes show them: whole, halves, short decimals, large.
constexpr std::array<float, 8> label_values{3, -5, 0, -11, 2.5f, -1.5f, 0.001f, 12345678};

void BM_NumberToText(benchmark::State& state) {
    for (auto _ : state)
        for (float v : label_values) benchmark::DoNotOptimize(number_to_text(v));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(label_values.size()));
}
BENCHMARK(BM_NumberToText);

// Entries as pupils type them, refusals included.
constexpr std::array<std::string_view, 10> entries{
    "3", "-5", "", "11", "2.5", " -1.5 ", "abc", "2,5", "1E39", "&H1F",
};

void BM_ParseNumber(benchmark::State& state) {
    for (auto _ : state)
        for (std::string_view e : entries) benchmark::DoNotOptimize(parse_number(e));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}
BENCHMARK(BM_ParseNumber);

// What a key wait costs each time round while no key is there.
void BM_PollKeyEmpty(benchmark::State& state) {
    Bench b;
    for (auto _ : state) benchmark::DoNotOptimize(poll_key(b.s));
}
BENCHMARK(BM_PollKeyEmpty);

}  // namespace
}  // namespace souradnice
