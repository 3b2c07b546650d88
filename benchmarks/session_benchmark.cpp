// A whole session on the script host, keys typed ahead: the menu, 100 points
// plotted, 20 reading passes and the end on key 3.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "headless/run_to_end.h"
#include "hosts/script_host.h"
#include "services/services.h"

namespace souradnice {
namespace {

std::vector<KeyEvent> session_keys() {
    std::string keys = "1";
    for (int i = 0; i < 100; ++i) {
        // x from -11 to 11 and y from -8 to 8, with a half now and then.
        const int x = i % 23 - 11;
        keys += std::to_string(x) + (i % 7 == 0 && x >= 0 && x < 11 ? ".5" : "") + "\r";
        keys += std::to_string(i % 17 - 8) + "\r";
        keys += i < 99 ? "A" : "NA";
    }
    keys += "2";
    for (int pass = 0; pass < 20; ++pass) keys += pass < 19 ? " A" : " N";
    keys += "3";
    std::vector<KeyEvent> events;
    for (unsigned char c : keys) events.push_back(KeyEvent::character(c));
    return events;
}

void BM_Session(benchmark::State& state) {
    const std::vector<KeyEvent> keys = session_keys();
    for (auto _ : state) {
        ScriptHost host(keys);
        Services s(host);
        const RunEnd end = run_to_end_of_keys(s);
        if (!end.ended || end.status != 0 || host.keys_left() != 0 || !s.keys.empty()) {
            state.SkipWithError("the session did not end on its last key");
            break;
        }
        benchmark::ClobberMemory();  // the pixels written are not optimised away
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
    state.SetLabel(std::to_string(keys.size()) + " keys");
}
BENCHMARK(BM_Session)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace souradnice
