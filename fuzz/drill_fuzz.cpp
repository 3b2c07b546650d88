// The whole drill over arbitrary keys. The program is started again after
// each end until the keys are used up. Every run happens twice: once with the
// keys arriving one by one, so that the program waits before every key, and
// once with all of them typed ahead. Both must end the same way on the same
// screen, and every end must be the program's own: status 0, nothing on
// standard output (that would be a run-time error report), and after key 3 a
// cleared screen.
//
// Input: bytes 0 and 1 set the clock (the reading variant seeds from it), the
// rest are keys: a byte 0 escapes an extended key (its scan code follows, 0
// meaning Ctrl+Break), every other byte is a character key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drill/drill.h"
#include "hosts/script_host.h"
#include "screen_hash.h"
#include "services/services.h"

namespace {

using namespace souradnice;

void expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "drill: %s\n", what);
    std::abort();
}

// Rows 1..24 blank; row 25 may hold the function-key line. Eight pixels at a
// time, out of line and without address checks like screen_hash.
[[gnu::noinline]] __attribute__((no_sanitize("address"))) bool window_cleared(const Screen& screen) {
    constexpr std::size_t window = std::size_t{Screen::width} * Screen::cell_height * 24;
    static_assert(window % 8 == 0);
    const std::uint8_t* pixels = screen.pixels().data();
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < window; i += 8) {
        std::uint64_t word;
        __builtin_memcpy(&word, pixels + i, 8);
        any |= word;
    }
    return any == 0;
}

struct Run {
    bool ended = false;  // by the program itself; otherwise the keys ran out
    bool cleared = false;  // rows 1..24 blank at the end
    std::uint64_t screen = 0;
    int beeps = 0;
};

// The script host, watched: every wait must find the queue empty (a host
// would sleep there with a key waiting) and the cursor on the grid. One by
// one, it hands over a key per wait; otherwise all keys are typed ahead.
class Watched final : public ScriptHost {
public:
    Watched(const std::vector<KeyEvent>& keys, std::size_t first, std::size_t last, TimeOfDay clock,
            bool one_by_one)
        : ScriptHost({}, clock), keys_(keys), next_(first), last_(last) {
        if (!one_by_one) {
            add_keys({keys.begin() + static_cast<std::ptrdiff_t>(first),
                             keys.begin() + static_cast<std::ptrdiff_t>(last)});
            next_ = last;
        }
    }
    void watch(const Services& s) { s_ = &s; }

    void present(const Screen& screen) override {
        ScriptHost::present(screen);
        const TextCursor at = s_->cursor;
        expect(at.row >= 1 && at.row <= Screen::text_rows && at.column >= 1 &&
                   at.column <= Screen::text_columns + 1,
               "the cursor is off the text grid");
    }
    void wait_event(KeyboardQueue& queue) override {
        ScriptHost::pump_keys(queue);
        expect(queue.empty(), "the program waits with a key in the queue");
        if (next_ < last_) add_keys({keys_[next_++]});
        ScriptHost::wait_event(queue);  // out of keys: KeysExhausted
    }

    const ScriptHost& inner() const { return *this; }
    std::size_t next() const { return next_; }

private:
    const std::vector<KeyEvent>& keys_;
    std::size_t next_;
    std::size_t last_;
    const Services* s_ = nullptr;
};

Run run_once(Watched& host) {
    Services s(host);
    host.watch(s);
    Run run;
    try {
        expect(run_program(s, run_drill) == 0, "an end with a status other than 0");
        run.ended = true;
    } catch (const KeysExhausted&) {
    }
    const ScriptHost& script = host.inner();
    expect(script.standard_output().empty(), "a run-time error report");
    expect(script.display_restores() == (run.ended ? 1 : 0), "the display restored other than once at the end");
    run.screen = screen_hash(s.screen);
    run.cleared = run.ended && window_cleared(s.screen);  // looked at only after an end
    run.beeps = script.beeps();
    return run;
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
        Watched slow(keys, first, keys.size(), clock, true);
        const Run a = run_once(slow);
        const std::size_t taken = slow.next();
        if (a.ended) {
            // Only key 3 at the menu, which clears the screen first, and a
            // break during an entry end the program.
            const KeyEvent last = keys[taken - 1];
            if (last == KeyEvent::character('3'))
                expect(a.cleared, "key 3 ends the program on a screen not cleared");
            else
                expect(last == KeyEvent::character(3) || last == KeyEvent::ctrl_break(),
                       "the program ends on a key that ends nothing");
        }

        // The same keys, as far as that run took them, typed ahead.
        Watched fast(keys, first, taken, clock, false);
        const Run b = run_once(fast);
        expect(b.ended == a.ended, "typed ahead, the keys end the program differently");
        expect(b.beeps == a.beeps, "typed ahead, the keys beep differently");
        expect(b.screen == a.screen, "typed ahead, the keys leave another screen");

        if (!a.ended || taken == keys.size()) break;
        first = taken;
    }
    return 0;
}
