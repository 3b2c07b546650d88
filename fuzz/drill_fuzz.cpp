// The whole drill over arbitrary keys. The program is started again after
// each end until the keys are used up. Every run happens twice: once with the
// keys arriving one by one, so that the program waits before every key and
// the drill's model checks each step (the entries' echoes, beeps and plain
// decimal results among them) and the end, and once with all of them
// typed ahead. Both must end the same way on the same screen, and every end
// must be the program's own: status 0, nothing on standard output (that
// would be a run-time error report), and after key 3 a cleared screen.
//
// Input: bytes 0 and 1 set the clock (the reading variant seeds from it), the
// rest are keys: a byte 0 escapes an extended key (its scan code follows, 0
// meaning Ctrl+Break), every other byte is a character key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "headless/watched_run.h"
#include "run_slot.h"
#include "screen_hash.h"
#include "testing/drill_model.h"

namespace {

using namespace souradnice;
using namespace souradnice::testing;

void expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "drill: %s\n", what);
    std::abort();
}

struct Run {
    bool ended = false;  // by the program itself; otherwise the keys ran out
    std::size_t taken = 0;  // keys handed over, one by one
    std::uint64_t screen = 0;
    int beeps = 0;
};

// Keys first..last, one per wait (the drill's model checks every wait and
// the end) or all typed ahead (every wait must still find the queue empty:
// a host would sleep there with a key waiting).
Run run_once(const std::vector<KeyEvent>& keys, std::size_t first, std::size_t last, TimeOfDay clock,
             bool one_by_one) {
    RunSlot<0> slot(std::vector<KeyEvent>{}, clock);  // one run at a time
    WatchedRun& run = *slot;
    if (!one_by_one)
        run.host().add_keys({keys.begin() + static_cast<std::ptrdiff_t>(first),
                             keys.begin() + static_cast<std::ptrdiff_t>(last)});
    DrillCounts counts;
    DrillModel model(counts);
    std::size_t next = first;
    std::optional<KeyEvent> given;
    run.at_wait([&](const Services& s, ScriptHost& host) {
        model.at_wait(s, host, one_by_one ? given : std::nullopt);
        model.check_state(s, run.drill_state());
        given.reset();
        if (one_by_one && next < last) {
            given = keys[next++];
            model.before_key(s, *given);
            host.add_key(*given);
        }
    });
    Run result;
    try {
        const WatchedRun::Result r = run.run();
        result.ended = r.ended;
        expect(!r.ended || r.status == 0, "an end with a status other than 0");
        check_run_end(run.host(), run.services(), r.ended);
        if (r.ended && one_by_one) model.at_end(run.services(), keys[next - 1]);
    } catch (const ModelFailure& failure) {
        std::fprintf(stderr, "drill: %s\n", failure.what.c_str());
        std::abort();
    }
    result.taken = next;
    result.screen = screen_hash(run.services().screen);
    result.beeps = run.host().beeps();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const TimeOfDay clock{data[0] % 24, data[1] % 60, data[0] % 60, data[1] % 100};
    std::vector<KeyEvent> keys;
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] != 0)
            keys.push_back(KeyEvent::character(data[i]));
        else if (++i < size)
            keys.push_back(data[i] == 0 ? KeyEvent::ctrl_break() : KeyEvent::extended(data[i]));
    }

    std::size_t first = 0;
    for (;;) {
        const Run a = run_once(keys, first, keys.size(), clock, true);

        // The same keys, as far as that run took them, typed ahead.
        const Run b = run_once(keys, first, a.taken, clock, false);
        expect(b.ended == a.ended, "typed ahead, the keys end the program differently");
        expect(b.beeps == a.beeps, "typed ahead, the keys beep differently");
        expect(b.screen == a.screen, "typed ahead, the keys leave another screen");

        if (!a.ended || a.taken == keys.size()) break;
        first = a.taken;
    }
    return 0;
}
