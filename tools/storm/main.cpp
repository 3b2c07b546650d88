// souradnice-storm: the whole drill under a storm of random keys, on the
// script host. Keys come one per wait, drawn for the screen the program waits
// on (mostly the keys it wants there, often keys it must ignore), from a fixed
// seed. After every end the program starts again with the keys still to come.
//
// At every wait the storm reads the screen to tell where the program stands
// and checks that the key it gave last led to a place that key may lead to,
// that the queue is empty (no key left behind) and that the cursor is on the
// grid. Every end must be the program's own: status 0, no run-time error
// report, after key 3 a cleared screen. It prints what it reached and exits
// with 1 on the first broken check.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "drill/drill.h"
#include "hosts/script_host.h"
#include "services/services.h"

namespace {

using namespace souradnice;

struct Failure {
    std::string what;
};

void expect(bool ok, const std::string& what) {
    if (!ok) throw Failure{what};
}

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

// Where the program waits, read off the screen.
enum class Place {
    start,          // not yet waited in this run
    menu,           // wait_choice for 1, 2, 3
    entry,          // the line editor
    next_point,     // "ZADÁVAT  SOUŘADNICE DALŠÍHO BODU? A/N"
    menu_question,  // "NÁVRAT DO MENU? A/N"
    reading_wait,   // the request to press any key
    repeat,         // "URČOVAT SOUŘADNICE ZNOVU ? A/N"
};

const char* name(Place p) {
    switch (p) {
        case Place::start: return "start";
        case Place::menu: return "menu";
        case Place::entry: return "entry";
        case Place::next_point: return "next-point question";
        case Place::menu_question: return "menu question";
        case Place::reading_wait: return "reading wait";
        case Place::repeat: return "repeat question";
    }
    return "?";
}

// Whether the cell shows byte b in colour c (and nothing else).
bool cell_is(const Screen& screen, int row, int column, std::uint8_t b, Color c) {
    const int x0 = (column - 1) * Screen::cell_width;
    const int y0 = (row - 1) * Screen::cell_height;
    for (int i = 0; i < Screen::cell_height; ++i)
        for (int j = 0; j < Screen::cell_width; ++j) {
            const bool bit = glyph_set[b][static_cast<std::size_t>(i)] & (0x80 >> j);
            if (screen.pixel(x0 + j, y0 + i) != (bit ? c : 0)) return false;
        }
    return true;
}

bool text_is(const Screen& screen, int row, int column, std::string_view text, Color c) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!cell_is(screen, row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), c))
            return false;
    return true;
}

Place place_of(const Services& s) {
    const TextCursor at = s.cursor;
    const Screen& screen = s.screen;
    if (at == TextCursor{17, 1} && text_is(screen, 16, 6, "3.", 3)) return Place::menu;
    if (at == TextCursor{24, 1}) {
        if (text_is(screen, 23, 1, "ZAD", 2)) return Place::next_point;
        if (text_is(screen, 23, 1, "ZAP", 2)) return Place::reading_wait;
        if (cell_is(screen, 23, 1, 'N', 2)) return Place::menu_question;
        if (cell_is(screen, 23, 1, 'U', 13)) return Place::repeat;
    }
    return Place::entry;
}

bool window_cleared(const Screen& screen) {
    const auto pixels = screen.pixels();
    for (std::size_t i = 0; i < static_cast<std::size_t>(Screen::width) * Screen::cell_height * 24; ++i)
        if (pixels[i] != 0) return false;
    return true;
}

struct Counts {
    std::uint64_t keys_handed = 0;
    std::uint64_t keys_taken = 0;
    std::uint64_t runs = 0;
    std::uint64_t ends_key_3 = 0;
    std::uint64_t ends_ctrl_c = 0;
    std::uint64_t ends_ctrl_break = 0;
    std::uint64_t plotting_choices = 0;
    std::uint64_t reading_choices = 0;
    std::uint64_t menu_returns = 0;
    std::uint64_t points_plotted = 0;
    std::uint64_t reading_passes = 0;
    std::uint64_t redo_invalid = 0;
    std::uint64_t redo_overflow = 0;
    std::uint64_t redo_type_mismatch = 0;
    std::uint64_t x_out_of_range = 0;
    std::uint64_t y_out_of_range = 0;
    std::uint64_t ignored_at_questions = 0;
    std::uint64_t beeps = 0;
    std::uint64_t long_entries = 0;  // 255 characters typed without Enter
    std::uint64_t function_key_line = 0;
};

constexpr KeyEvent enter = KeyEvent::character(13);
constexpr KeyEvent ctrl_c = KeyEvent::character(3);

bool is_char(KeyEvent k, char a) { return k == KeyEvent::character(static_cast<std::uint8_t>(a)); }
bool yes(KeyEvent k) { return is_char(k, 'A') || is_char(k, 'a'); }
bool no(KeyEvent k) { return is_char(k, 'N') || is_char(k, 'n'); }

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
    static constexpr std::uint8_t scans[] = {71, 75, 77, 79, 82, 83, 115, 116, 117, 72, 80, 59, 133};
    static constexpr std::uint8_t codes[] = {8, 27, 9, 21, 18, 5, 2, 6, 11, 14, 28, 29, 10, 7, 1, 26};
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
    if (pick < 962) return KeyEvent::character(20);  // Ctrl+T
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

// One run of the drill: keys one per wait, and the checks at each wait.
class StormHost final : public ScriptHost {
public:
    StormHost(Random& random, Counts& counts, std::uint64_t budget)
        : random_(random), counts_(counts), budget_(budget) {}
    void watch(const Services& s) { s_ = &s; }


    void wait_event(KeyboardQueue& queue) override {
        // The key given last is taken: a wait comes only once the queue is empty.
        expect(queue.empty(), std::string("waits at the ") + name(here_) + " with a key in the queue");
        if (have_last_) ++counts_.keys_taken;
        const Place now = place_of(*s_);
        check_cursor();
        if (have_last_) follow(now);
        here_ = now;
        if (counts_.keys_handed == budget_) {
            have_last_ = false;
            ScriptHost::wait_event(queue);  // no keys left: KeysExhausted
        }
        last_ = next_key();
        have_last_ = true;
        ++counts_.keys_handed;
        set_clock({random_.below(24), random_.below(60), random_.below(60), random_.below(100)});
        add_keys({last_});
        ScriptHost::wait_event(queue);
    }


    const ScriptHost& inner() const { return *this; }
    Place here() const { return here_; }
    bool have_last() const { return have_last_; }
    KeyEvent last() const { return last_; }
    // The last key, handed over and taken when the program ended on it.
    void ended() {
        ++counts_.keys_taken;
        have_last_ = false;
    }

private:
    void check_cursor() const {
        const TextCursor at = s_->cursor;
        expect(at.row >= 1 && at.row <= 25 && at.column >= 1 && at.column <= 80,
               "waits with the cursor at row " + std::to_string(at.row) + ", column " +
                   std::to_string(at.column));
    }

    [[noreturn]] void wrong(Place now) const {
        throw Failure{std::string("from the ") + name(here_) + ", key " + std::to_string(last_.code) +
                      (last_.kind == KeyEvent::Kind::extended ? " (extended)" : "") + " led to the " +
                      name(now)};
    }

    // Whether the key given last may lead from here_ to now; counts what it did.
    void follow(Place now) {
        const TextCursor at = s_->cursor;
        switch (here_) {
            case Place::start:
                if (now != Place::menu) wrong(now);
                break;
            case Place::menu:
                if (is_char(last_, '1') && now == Place::entry && at == TextCursor{22, 27}) {
                    ++counts_.plotting_choices;
                    x_next_ = true;
                } else if (is_char(last_, '2') && now == Place::reading_wait) {
                    ++counts_.reading_choices;
                    ++counts_.reading_passes;
                } else if (now != Place::menu || is_char(last_, '1') || is_char(last_, '2')) {
                    wrong(now);
                }
                break;
            case Place::entry:
                if (last_ != enter) {
                    if (now != Place::entry) wrong(now);
                    if (is_char(last_, 20)) ++counts_.function_key_line;
                    break;
                }
                entry_ended(now, at);
                break;
            case Place::next_point:
                if (yes(last_) && now == Place::entry && at == TextCursor{22, 27}) {
                    x_next_ = true;
                } else if (no(last_) && now == Place::menu_question) {
                } else if (now == Place::next_point && !yes(last_) && !no(last_)) {
                    ++counts_.ignored_at_questions;
                } else {
                    wrong(now);
                }
                break;
            case Place::menu_question:
                if (yes(last_) && now == Place::menu) {
                    ++counts_.menu_returns;
                } else if (no(last_) && now == Place::next_point) {
                } else if (now == Place::menu_question && !yes(last_) && !no(last_)) {
                    ++counts_.ignored_at_questions;
                } else {
                    wrong(now);
                }
                break;
            case Place::reading_wait:
                // Any key with a key text; the keys without one are dropped.
                if (now != (key_text(last_) ? Place::repeat : Place::reading_wait)) wrong(now);
                break;
            case Place::repeat:
                if (yes(last_) && now == Place::reading_wait) {
                    ++counts_.reading_passes;
                } else if (no(last_) && now == Place::menu) {
                    ++counts_.menu_returns;
                } else if (now == Place::repeat && !yes(last_) && !no(last_)) {
                    ++counts_.ignored_at_questions;
                } else {
                    wrong(now);
                }
                break;
        }
    }

    // Enter in an entry: a refusal asks again below, a coordinate out of its
    // range is asked again on row 22, an x leads to y, a y to a drawn point.
    void entry_ended(Place now, TextCursor at) {
        const Screen& screen = s_->screen;
        const Color c = s_->foreground;
        if (now == Place::next_point) {
            if (x_next_) wrong(now);
            ++counts_.points_plotted;
        } else if (now != Place::entry) {
            wrong(now);
        } else if (at.column == 3 && at.row >= 3 && text_is(screen, at.row - 1, 1, "Redo from start", c)) {
            if (text_is(screen, at.row - 2, 1, "Overflow", c))
                ++counts_.redo_overflow;
            else if (text_is(screen, at.row - 2, 1, "Type mismatch", c))
                ++counts_.redo_type_mismatch;
            else
                ++counts_.redo_invalid;
        } else if (x_next_ && at == TextCursor{22, 27}) {
            ++counts_.x_out_of_range;
        } else if (x_next_ && at == TextCursor{22, 66}) {
            x_next_ = false;
        } else if (!x_next_ && at == TextCursor{22, 66}) {
            ++counts_.y_out_of_range;
        } else {
            wrong(now);
        }
    }

    KeyEvent next_key() {
        switch (here_) {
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

    Random& random_;
    Counts& counts_;
    std::uint64_t budget_;
    const Services* s_ = nullptr;
    Place here_ = Place::start;
    KeyEvent last_{};
    bool have_last_ = false;
    bool x_next_ = false;  // the entry being typed is an x
    int long_typing_ = 0;
};

// Runs the drill until its end or until the keys are used up; false then.
bool run_once(Random& random, Counts& counts, std::uint64_t budget) {
    StormHost host(random, counts, budget);
    Services s(host);
    host.watch(s);
    ++counts.runs;
    bool ended = false;
    try {
        expect(run_program(s, run_drill) == 0, "an end with a status other than 0");
        ended = true;
    } catch (const KeysExhausted&) {
    }
    expect(host.inner().standard_output().empty(),
           "a run-time error report: " + host.inner().standard_output());
    expect(host.inner().display_restores() == (ended ? 1 : 0), "the display restored other than once at the end");
    expect(s.keys.empty(), "keys left in the queue at the end");
    counts.beeps += static_cast<std::uint64_t>(host.inner().beeps());
    if (!ended) return false;

    expect(host.have_last(), "an end before any key");
    const KeyEvent last = host.last();
    host.ended();
    if (host.here() == Place::menu && is_char(last, '3')) {
        ++counts.ends_key_3;
        expect(window_cleared(s.screen), "key 3 ends the program on a screen not cleared");
    } else if (host.here() == Place::entry && last == ctrl_c) {
        ++counts.ends_ctrl_c;
    } else if (host.here() == Place::entry && last == KeyEvent::ctrl_break()) {
        ++counts.ends_ctrl_break;
    } else {
        throw Failure{std::string("the program ended at the ") + name(host.here()) + " on key " +
                      std::to_string(last.code)};
    }
    return true;
}

void print(const Counts& c, double seconds) {
    std::printf("keys handed to the queue   %llu\n", static_cast<unsigned long long>(c.keys_handed));
    std::printf("keys taken by the program  %llu\n", static_cast<unsigned long long>(c.keys_taken));
    std::printf("program runs               %llu\n", static_cast<unsigned long long>(c.runs));
    std::printf("ends by key 3              %llu\n", static_cast<unsigned long long>(c.ends_key_3));
    std::printf("ends by Ctrl+C             %llu\n", static_cast<unsigned long long>(c.ends_ctrl_c));
    std::printf("ends by Ctrl+Break         %llu\n", static_cast<unsigned long long>(c.ends_ctrl_break));
    std::printf("menu choices 1 / 2         %llu / %llu\n", static_cast<unsigned long long>(c.plotting_choices),
                static_cast<unsigned long long>(c.reading_choices));
    std::printf("returns to the menu        %llu\n", static_cast<unsigned long long>(c.menu_returns));
    std::printf("points plotted             %llu\n", static_cast<unsigned long long>(c.points_plotted));
    std::printf("reading passes             %llu\n", static_cast<unsigned long long>(c.reading_passes));
    std::printf("refusals: Redo from start  %llu (of them Overflow %llu, Type mismatch %llu)\n",
                static_cast<unsigned long long>(c.redo_invalid + c.redo_overflow + c.redo_type_mismatch),
                static_cast<unsigned long long>(c.redo_overflow),
                static_cast<unsigned long long>(c.redo_type_mismatch));
    std::printf("refusals: x / y off range  %llu / %llu\n", static_cast<unsigned long long>(c.x_out_of_range),
                static_cast<unsigned long long>(c.y_out_of_range));
    std::printf("keys ignored at questions  %llu\n", static_cast<unsigned long long>(c.ignored_at_questions));
    std::printf("beeps                      %llu\n", static_cast<unsigned long long>(c.beeps));
    std::printf("long entries (300 keys)    %llu\n", static_cast<unsigned long long>(c.long_entries));
    std::printf("function-key line toggles  %llu\n", static_cast<unsigned long long>(c.function_key_line));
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

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t keys = 1'000'000;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--keys" || arg == "--seed") && i + 1 < argc) {
            if (!read_count(argv[++i], arg == "--keys" ? keys : seed)) {
                std::fputs(usage, stderr);
                return 2;
            }
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }

    Random random(seed);
    Counts counts;
    const auto start = std::chrono::steady_clock::now();
    try {
        while (run_once(random, counts, keys)) {
        }
        expect(counts.keys_taken == counts.keys_handed, "keys handed over but never taken");
    } catch (const Failure& failure) {
        std::printf("FAILED after %llu keys: %s\n", static_cast<unsigned long long>(counts.keys_handed),
                    failure.what.c_str());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    print(counts, took.count());
    return 0;
}
