// souradnice-storm: the whole drill under a storm of random keys, on the
// script host. Keys come one per wait, drawn for the screen the program waits
// on (mostly the keys it wants there, often keys it must ignore), from a fixed
// seed. After every end the program starts again with the keys still to come.
//
// At every wait and every end the drill's model (testing/drill_model.h)
// checks where the program stands against where the key given last may lead,
// and what that key must have done: the echo, the beeps, and for a plain
// decimal entry its reading and its point (testing/entry_oracle.h); this file
// is the command line and the keys. It prints what it reached and
// exits with 1 on the first broken check.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include <optional>

#include "headless/watched_run.h"
#include "core/escape.h"
#include "core/scan_codes.h"
#include "testing/drill_model.h"

namespace {

using namespace souradnice;
using namespace souradnice::testing;

// splitmix64: the same keys from the same seed on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int per_thousand) { return below(1000) < per_thousand; }

private:
    std::uint64_t state_;
};

struct Counts {
    std::uint64_t keys_handed = 0;
    std::uint64_t keys_taken = 0;
    std::uint64_t runs = 0;
    std::uint64_t beeps = 0;
    std::uint64_t long_entries = 0;  // 255 characters typed without Enter
    DrillCounts drill;
};

constexpr KeyEvent enter = KeyEvent::character(control::enter);
constexpr KeyEvent ctrl_c = KeyEvent::character(control::ctrl_c);

// Keys of every sort, most of which the place in question ignores.
KeyEvent junk(Random& r) {
    const int pick = r.below(100);
    if (pick < 50) return KeyEvent::character(static_cast<std::uint8_t>(32 + r.below(95)));
    if (pick < 65) return KeyEvent::character(static_cast<std::uint8_t>(128 + r.below(128)));
    if (pick < 80) return KeyEvent::character(static_cast<std::uint8_t>(1 + r.below(31)));
    if (pick < 98) return KeyEvent::extended(static_cast<std::uint8_t>(r.below(256)));
    return KeyEvent::ctrl_break();
}

KeyEvent editing_key(Random& r) {
    using namespace scan;
    namespace c = control;
    static constexpr std::uint8_t scans[] = {home, left,       right,    end, ins,  del, ctrl_left,
                                             ctrl_right, ctrl_end, up,  down, f1,  f11};
    static constexpr std::uint8_t codes[] = {
        c::backspace, c::escape, c::tab,   c::ctrl_u, c::ctrl_r, c::ctrl_e,
        c::ctrl_b,    c::ctrl_f, c::ctrl_k, c::ctrl_n, c::ctrl_backslash, c::ctrl_right_bracket,
        c::line_feed, c::bell,   c::ctrl_letter('A'), c::ctrl_letter('Z')};
    if (r.below(2) == 0) return KeyEvent::extended(scans[r.below(static_cast<int>(std::size(scans)))]);
    return KeyEvent::character(codes[r.below(static_cast<int>(std::size(codes)))]);
}

KeyEvent entry_key(Random& r, bool long_typing) {
    const int pick = r.below(1000);
    if (pick < 180) return long_typing ? KeyEvent::character('7') : enter;
    if (pick < 580) return KeyEvent::character(static_cast<std::uint8_t>('0' + r.below(10)));
    if (pick < 640) return KeyEvent::character('-');
    if (pick < 670) return KeyEvent::character('.');
    if (pick < 690) return KeyEvent::character(' ');
    if (pick < 730) return KeyEvent::character(static_cast<std::uint8_t>("aExHDq"[r.below(6)]));
    if (pick < 760) return KeyEvent::character(static_cast<std::uint8_t>("&%#!,"[r.below(5)]));
    if (pick < 910) return editing_key(r);
    if (pick < 960) return junk(r);
    if (pick < 962) return KeyEvent::character(control::ctrl_t);
    if (pick < 963) return ctrl_c;
    if (pick < 964) return KeyEvent::ctrl_break();
    return KeyEvent::character(static_cast<std::uint8_t>('0' + r.below(10)));
}

KeyEvent answer_key(Random& r, int yes_share, int no_share) {
    const int pick = r.below(100);
    if (pick < yes_share) return KeyEvent::character(r.below(5) ? 'A' : 'a');
    if (pick < yes_share + no_share) return KeyEvent::character(r.below(5) ? 'N' : 'n');
    return junk(r);
}

// The keys of one run: one per wait, drawn for the place the program waits at.
class StormKeys {
public:
    explicit StormKeys(Random& random, Counts& counts) : random_(random), counts_(counts) {}

    KeyEvent next(Place here) {
        switch (here) {
            case Place::start:
            case Place::menu: {
                const int pick = random_.below(1000);
                if (pick < 450) return KeyEvent::character('1');
                if (pick < 880) return KeyEvent::character('2');
                if (pick < 900) return KeyEvent::character('3');
                return junk(random_);
            }
            case Place::entry:
                if (long_typing_ == 0 && random_.chance(2)) {
                    long_typing_ = 300;  // past the 255 characters an entry holds
                    ++counts_.long_entries;
                }
                if (long_typing_ > 0) --long_typing_;
                return entry_key(random_, long_typing_ > 0);
            case Place::next_point: return answer_key(random_, 60, 25);
            case Place::menu_question: return answer_key(random_, 45, 40);
            case Place::reading_wait: return random_.below(4) ? KeyEvent::character(' ') : junk(random_);
            case Place::repeat: return answer_key(random_, 55, 35);
        }
        return junk(random_);
    }

private:
    Random& random_;
    Counts& counts_;
    int long_typing_ = 0;
};

// Runs the drill until its end or until the keys are used up; false then.
bool run_once(Random& random, Counts& counts, std::uint64_t budget) {
    WatchedRun run;
    DrillModel model(counts.drill);
    StormKeys keys(random, counts);
    std::optional<KeyEvent> last;
    run.at_wait([&](const Services& s, ScriptHost& host) {
        if (last) ++counts.keys_taken;
        model.at_wait(s, host, last);
        model.check_state(s, run.drill_state());
        last.reset();
        if (counts.keys_handed == budget) return;  // no keys left: the run stops here
        last = keys.next(model.here());
        model.before_key(s, *last);
        ++counts.keys_handed;
        host.set_clock({random.below(24), random.below(60), random.below(60), random.below(100)});
        host.add_key(*last);
    });
    ++counts.runs;
    const WatchedRun::Result result = run.run();
    if (result.ended && result.status != 0) throw ModelFailure{"an end with a status other than 0"};
    check_run_end(run.host(), run.services(), result.ended);
    counts.beeps += static_cast<std::uint64_t>(run.host().beeps());
    if (!result.ended) return false;

    if (!last) throw ModelFailure{"an end before any key"};
    ++counts.keys_taken;  // the key the program ended on
    model.at_end(run.services(), *last);
    return true;
}

void print(const Counts& c, double seconds) {
    std::printf("keys handed to the queue   %llu\n", static_cast<unsigned long long>(c.keys_handed));
    std::printf("keys taken by the program  %llu\n", static_cast<unsigned long long>(c.keys_taken));
    std::printf("program runs               %llu\n", static_cast<unsigned long long>(c.runs));
    std::printf("ends by key 3              %llu\n", static_cast<unsigned long long>(c.drill.ends_key_3));
    std::printf("ends by Ctrl+C             %llu\n", static_cast<unsigned long long>(c.drill.ends_ctrl_c));
    std::printf("ends by Ctrl+Break         %llu\n", static_cast<unsigned long long>(c.drill.ends_ctrl_break));
    std::printf("menu choices 1 / 2         %llu / %llu\n", static_cast<unsigned long long>(c.drill.plotting_choices),
                static_cast<unsigned long long>(c.drill.reading_choices));
    std::printf("returns to the menu        %llu\n", static_cast<unsigned long long>(c.drill.menu_returns));
    std::printf("points plotted             %llu\n", static_cast<unsigned long long>(c.drill.points_plotted));
    std::printf("reading passes             %llu\n", static_cast<unsigned long long>(c.drill.reading_passes));
    std::printf("refusals: Redo from start  %llu (of them too large for a single %llu)\n",
                static_cast<unsigned long long>(c.drill.refusals),
                static_cast<unsigned long long>(c.drill.refusals_overflow));
    std::printf("refusals: x / y off range  %llu / %llu\n", static_cast<unsigned long long>(c.drill.x_out_of_range),
                static_cast<unsigned long long>(c.drill.y_out_of_range));
    std::printf("keys ignored at questions  %llu\n", static_cast<unsigned long long>(c.drill.ignored_at_questions));
    std::printf("beeps                      %llu\n", static_cast<unsigned long long>(c.beeps));
    std::printf("long entries (300 keys)    %llu\n", static_cast<unsigned long long>(c.long_entries));
    std::printf("function-key line toggles  %llu\n", static_cast<unsigned long long>(c.drill.function_key_line));
    std::printf("echoes checked at Enter    %llu\n", static_cast<unsigned long long>(c.drill.echoes_checked));
    std::printf("plain decimals foretold    %llu\n", static_cast<unsigned long long>(c.drill.plain_entries));
    std::printf("points checked on plane    %llu\n", static_cast<unsigned long long>(c.drill.points_checked));
    std::printf("keys that had to beep      %llu\n", static_cast<unsigned long long>(c.drill.beeping_keys));
    std::printf("time                       %.2f s (%.0f keys/s)\n", seconds,
                static_cast<double>(c.keys_handed) / seconds);
}

constexpr const char* usage =
    "Usage: souradnice-storm [--keys N] [--seed S]\n"
    "Drives the drill with N random keys (default 1000000) from seed S\n"
    "(default 1), restarting it after every end; checks every wait and end.\n";

// A count in decimal digits only: strtoull alone would take "-1" as 2^64-1,
// "" as 0 and wrap past its range.
bool read_count(std::string_view text, std::uint64_t& count) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const std::string digits(text);
    errno = 0;
    const unsigned long long n = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    count = n;
    return true;
}

// One line on standard error, whatever the user's text held; status 2.
int refuse(const std::string& message) {
    std::fprintf(stderr, "souradnice-storm: %s\n", escape_controls(message).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t keys = 1'000'000;
    std::uint64_t seed = 1;
    bool keys_given = false;
    bool seed_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg != "--keys" && arg != "--seed") return refuse("unknown option " + std::string(arg));
        // Every option counts once: a second one is refused, not silently kept.
        bool& given = arg == "--keys" ? keys_given : seed_given;
        if (given) return refuse(std::string(arg) + " given twice");
        given = true;
        if (i + 1 >= argc) return refuse(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (!read_count(value, arg == "--keys" ? keys : seed))
            return refuse(std::string(arg) + " wants a count in decimal digits, not '" +
                          std::string(value) + "'");
    }

    Random random(seed);
    Counts counts;
    const auto start = std::chrono::steady_clock::now();
    try {
        while (run_once(random, counts, keys)) {
        }
        if (counts.keys_taken != counts.keys_handed) throw ModelFailure{"keys handed over but never taken"};
    } catch (const ModelFailure& failure) {
        std::printf("FAILED after %llu keys: %s\n", static_cast<unsigned long long>(counts.keys_handed),
                    failure.what.c_str());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    print(counts, took.count());
    return 0;
}
