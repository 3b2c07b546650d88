// Arbitrary keys into input_number. Each input runs twice: once with the keys
// arriving one by one, so that the editor waits (and draws its cursor mark)
// before every key, and once with all of them typed ahead, so that it never
// waits. The mark must leave no trace: both runs paint the same screens. The
// slow run also watches every wait: the cursor stands on a real cell, within
// 255 cells of the entry's start, and no key is left in the queue.
//
// Input: byte 0 chooses the mode (bit 0: bounded, i.e. every entry starts
// high enough never to scroll, which makes the cursor's distance from the
// entry's start measurable), bytes 1..3 the start row, column and colour, the
// rest are keys: a byte 0 escapes an extended key (its scan code follows, 0
// meaning Ctrl+Break), every other byte is a character key.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "testing/screen_text.h"
#include "headless/watched_run.h"
#include "hosts/script_host.h"
#include "run_slot.h"
#include "screen_hash.h"
#include "services/services.h"

namespace {

using namespace souradnice;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "line editor: %s\n", what);
    std::abort();
}

void expect(bool ok, const char* what) {
    if (!ok) fail(what);
}

using Cell = std::array<Color, Screen::cell_width * Screen::cell_height>;

Cell cell_pixels(const Screen& screen, int row, int column) {
    Cell cell{};
    const int x0 = (column - 1) * Screen::cell_width;
    const int y0 = (row - 1) * Screen::cell_height;
    for (int i = 0; i < Screen::cell_height; ++i)
        std::memcpy(cell.data() + i * Screen::cell_width, screen.line(y0 + i) + x0, Screen::cell_width);
    return cell;
}

// Whether marked is plain with the glyph laid over it by exclusive-or in
// colour fg.
bool is_marked(const Cell& plain, const Cell& marked, Color fg, std::uint8_t glyph) {
    for (int i = 0; i < Screen::cell_height; ++i)
        for (int j = 0; j < Screen::cell_width; ++j) {
            const bool bit = glyph_set[glyph][static_cast<std::size_t>(i)] & (0x80 >> j);
            const auto k = static_cast<std::size_t>(i * Screen::cell_width + j);
            if (marked[k] != (bit ? plain[k] ^ fg : plain[k])) return false;
        }
    return true;
}

struct Setup {
    bool bounded = false;
    std::int16_t row = 1;
    std::int16_t column = 1;
    std::int16_t colour = 7;
    std::vector<KeyEvent> keys;
};

Setup decode(const std::uint8_t* data, std::size_t size) {
    Setup setup;
    if (size < 4) return setup;
    setup.bounded = data[0] & 1;
    const int rows = setup.bounded ? 19 : 25;
    setup.row = static_cast<std::int16_t>(data[1] % rows + 1);
    setup.column = static_cast<std::int16_t>(data[2] % 80 + 1);
    setup.colour = static_cast<std::int16_t>(data[3] % 16);
    for (std::size_t i = 4; i < size; ++i) {
        if (data[i] != 0) {
            setup.keys.push_back(KeyEvent::character(data[i]));
        } else if (++i < size) {
            setup.keys.push_back(data[i] == 0 ? KeyEvent::ctrl_break() : KeyEvent::extended(data[i]));
        }
    }
    return setup;
}

struct Outcome {
    std::vector<std::uint64_t> returns;  // the screen each time input_number returned
    std::uint64_t final_screen = 0;
    bool broken = false;  // ended by Ctrl+C or Ctrl+Break
    int beeps = 0;
    std::size_t keys_used = 0;
};

struct Stop {};

// What the watch at every wait keeps: one by one, it hands over a key per
// wait; otherwise the first count keys are all typed ahead.
class Watch {
public:
    Watch(const std::vector<KeyEvent>& keys, bool bounded, bool one_by_one, std::size_t count)
        : keys_(keys), next_(one_by_one ? 0 : count), last_(count), bounded_(bounded) {}

    void at_wait(const Services& s, ScriptHost& host) {
        const TextCursor at = s.cursor;
        expect(s.keys.empty(), "the editor waits with a key in the queue");
        expect(at.row >= 1 && at.row <= Screen::text_rows, "cursor row outside the screen");
        expect(at.column >= 1 && at.column <= Screen::text_columns, "cursor waits outside columns 1..80");
        if (new_entry_) {
            new_entry_ = false;
            start_ = at;
            // An entry from row 20 on may scroll; its offsets are not measured.
            if (bounded_ && at.row > 19) stop_ = true;
        }
        if (bounded_) {
            const int offset = (at.row - start_.row) * Screen::text_columns + (at.column - start_.column);
            expect(offset >= 0 && offset <= 255, "cursor outside the 255 characters of the entry");
        }
        if (stop_) throw Stop{};
        if (next_ < last_) {
            const KeyEvent key = keys_[next_++];
            new_entry_ = key == KeyEvent::character(13);
            // input_number returns only straight after the Enter given at a
            // wait: the cell under the mark is kept at those waits alone.
            if (new_entry_) {
                mark_ = {at.row, at.column};
                marked_ = cell_pixels(s.screen, at.row, at.column);
                mark_colour_ = s.foreground;
            }
            host.add_key(key);
        }
    }

    std::size_t keys_used() const { return next_; }
    TextPos mark() const { return mark_; }
    const Cell& marked() const { return marked_; }
    Color mark_colour() const { return mark_colour_; }

private:
    const std::vector<KeyEvent>& keys_;
    std::size_t next_;
    std::size_t last_;
    bool bounded_;
    bool new_entry_ = true;
    bool stop_ = false;
    TextCursor start_;
    TextPos mark_{0, 0};
    Cell marked_{};
    Color mark_colour_ = 0;
};

// Where the cell at pos stands after the end_line that follows Enter.
TextPos after_end_line(TextPos pos) {
    if (pos.row == 24) return {23, pos.column};  // the window scrolled
    return pos;
}

// input_number again and again until the keys run out or a break ends it.
// The mark is looked at only where the editor waited for every key.
Outcome run(WatchedRun& run, Watch& watch, const Setup& setup, bool one_by_one) {
    run.at_wait([&watch](const Services& s, ScriptHost& host) { watch.at_wait(s, host); });
    Outcome out;
    ScreenFingerprint fingerprint;  // at every return: reads only the rows that changed
    WatchedRun::Result result;
    try {
        result = run.run([&](Services& s) {
            set_graphics_mode(s, graphics_mode_640x350);
            set_color(s, setup.colour);
            locate(s, setup.row, setup.column);
            for (;;) {
                constexpr float untouched = 1234.5f;
                float v = untouched;
                input_number(s, v);
                expect(std::isfinite(v) && !(v == 0 && std::signbit(v)), "a stored value that is no finite single");
                if (one_by_one && watch.mark_colour() != 0) {
                    // The cell under the cursor at the last wait, marked, is what
                    // that wait showed: the mark came off exactly.
                    const TextPos at = after_end_line(watch.mark());
                    const Cell now = cell_pixels(s.screen, at.row, at.column);
                    const Color fg = watch.mark_colour();
                    expect(is_marked(now, watch.marked(), fg, 219) || is_marked(now, watch.marked(), fg, 220),
                           "the cursor mark is left on the screen after the entry");
                }
                out.returns.push_back(fingerprint.of(s.screen));
            }
        });
    } catch (const Stop&) {
    }
    const Services& s = run.services();
    if (result.ended) {
        expect(result.status == 0, "a break ends with a status other than 0");
        out.broken = true;
        // Colour 0 writes invisibly; a wrapped message is not looked for.
        if (s.foreground != 0 && s.cursor.column >= 8)
            expect(row_text(s.screen, s.cursor.row, s.cursor.column - 7, s.cursor.column - 1) ==
                       "*Break*",
                   "no *Break* before the end");
    }
    out.final_screen = fingerprint.of(s.screen);
    // The rows the fingerprint skipped must be the rows that did not change:
    // once per input, on the slow run, whose waits write the most.
    if (one_by_one)
        expect(screen_hash(s.screen) == out.final_screen, "a text row changed without a new version");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Setup setup = decode(data, size);

    RunSlot<0> slow;
    Watch slow_watch(setup.keys, setup.bounded, true, setup.keys.size());
    const Outcome a = run(*slow, slow_watch, setup, true);
    expect(slow->host().standard_output().empty(), "input_number wrote to standard output");
    expect(slow->host().display_restores() == (a.broken ? 1 : 0), "the display was restored without an end");

    // The same keys, as far as the slow run took them, all typed ahead.
    RunSlot<1> fast(std::vector<KeyEvent>(setup.keys.begin(), setup.keys.begin() + static_cast<std::ptrdiff_t>(slow_watch.keys_used())));
    Watch fast_watch(setup.keys, setup.bounded, false, slow_watch.keys_used());
    const Outcome b = run(*fast, fast_watch, setup, false);
    expect(b.broken == a.broken, "typed ahead, the keys end the run differently");
    expect(fast->host().beeps() == slow->host().beeps(), "typed ahead, the keys beep differently");
    expect(b.returns.size() == a.returns.size(), "typed ahead, the keys give another number of entries");
    for (std::size_t i = 0; i < a.returns.size(); ++i) {
        expect(b.returns[i] == a.returns[i], "waiting for keys changed the screen of an entry");
    }
    expect(b.final_screen == a.final_screen, "waiting for keys changed the screen");
    return 0;
}
