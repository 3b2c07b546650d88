// Text painting: a whole 80x25 screen of text, and text that scrolls.
#include <benchmark/benchmark.h>

#include <string>

#include "hosts/script_host.h"
#include "services/services.h"

namespace souradnice {
namespace {

// 80 bytes of Czech text, upper code page bytes included.
std::string full_row() {
    std::string row;
    const std::string words = cp852("Příliš žluťoučký kůň úpěl ďábelské ódy. ");
    while (row.size() < Screen::text_columns) row += words;
    row.resize(Screen::text_columns);
    return row;
}

struct Bench {
    ScriptHost host;
    Services s{host};
    Bench() { set_graphics_mode(s, graphics_mode_640x350); }
};

// All 25 rows written with locate and print_text: 2000 cells, no scroll.
void BM_FullScreen(benchmark::State& state) {
    Bench b;
    const std::string row = full_row();
    for (auto _ : state) {
        clear_screen(b.s);
        for (std::int16_t r = 1; r <= Screen::text_rows; ++r) {
            locate(b.s, r, 1);
            print_text(b.s, row);
        }
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
    state.SetItemsProcessed(state.iterations() * Screen::text_rows * Screen::text_columns);
}
BENCHMARK(BM_FullScreen);

// 25 full rows printed with end of line from the top: the last two scroll.
void BM_FullScreenWithScroll(benchmark::State& state) {
    Bench b;
    const std::string row = full_row();
    for (auto _ : state) {
        clear_screen(b.s);
        for (int r = 1; r <= Screen::text_rows; ++r) print_text(b.s, row, Then::end_line);
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
    state.SetItemsProcessed(state.iterations() * Screen::text_rows * Screen::text_columns);
}
BENCHMARK(BM_FullScreenWithScroll);

// One full row at the bottom of the window, then the scroll it causes.
void BM_RowAndScroll(benchmark::State& state) {
    Bench b;
    const std::string row = full_row();
    locate(b.s, 24, 1);
    for (auto _ : state) {
        print_text(b.s, row, Then::end_line);
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
    state.SetItemsProcessed(state.iterations() * Screen::text_columns);
}
BENCHMARK(BM_RowAndScroll);

// The scroll alone.
void BM_Scroll(benchmark::State& state) {
    Bench b;
    locate(b.s, 24, 1);
    for (auto _ : state) {
        end_line(b.s);
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
}
BENCHMARK(BM_Scroll);

}  // namespace
}  // namespace souradnice
