#include "testing/drill_model.h"

#include <cstring>

#include "testing/screen_text.h"
#include "core/scan_codes.h"
#include "services/keys.h"

namespace souradnice::testing {
namespace {

// The message is built only when the check fails: these checks run at every
// wait, and building it each time would cost an allocation or two.
template <class Message>
void expect(bool ok, Message what) {
    if (!ok) throw ModelFailure{std::string(what())};
}

constexpr KeyEvent enter = KeyEvent::character(control::enter);
constexpr KeyEvent ctrl_c = KeyEvent::character(control::ctrl_c);

bool is_char(KeyEvent k, char a) { return k == KeyEvent::character(static_cast<std::uint8_t>(a)); }
bool yes(KeyEvent k) { return is_char(k, 'A') || is_char(k, 'a'); }
bool no(KeyEvent k) { return is_char(k, 'N') || is_char(k, 'n'); }
}  // namespace

// Eight pixels at a time and out of line: the fuzz build leaves this loop
// without coverage feedback (fuzz/coverage_ignore.txt), which only works for
// a function that is not inlined into its callers.
[[gnu::noinline]] bool window_cleared(const Screen& screen) {
    constexpr std::size_t band = std::size_t{Screen::width} * Screen::cell_height;
    static_assert(band % 8 == 0);
    std::uint64_t any = 0;
    for (int top = 0; top < 24 * Screen::cell_height; top += Screen::cell_height) {
        const std::uint8_t* pixels = screen.line(top);  // the text row's 14 pixel rows in one piece
        for (std::size_t i = 0; i < band; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, pixels + i, 8);
            any |= word;
        }
    }
    return any == 0;
}

void DrillModel::at_wait(const Services& s, const ScriptHost& host, std::optional<KeyEvent> last) {
    // The key given last is taken: a wait comes only once the queue is empty.
    expect(s.keys.empty(), [&] { return std::string("waits at the ") + name(here_) + " with a key in the queue"; });
    const TextCursor at = s.cursor;
    expect(at.row >= 1 && at.row <= 25 && at.column >= 1 && at.column <= 80, [&] {
        return "waits with the cursor at row " + std::to_string(at.row) + ", column " + std::to_string(at.column);
    });
    const Place now = place_of(s.screen, at);
    if (last) {
        beeps_min_ = beeps_max_ = 0;
        follow(s, now, *last);
        const int beeped = host.beeps() - beeps_;
        if (beeped < beeps_min_ || beeped > beeps_max_)
            throw ModelFailure{std::string("at the ") + name(here_) + ", key " + std::to_string(last->code) +
                               (last->kind == KeyEvent::Kind::extended ? " (extended)" : "") + " gave " +
                               std::to_string(beeped) + " beep(s), not " + std::to_string(beeps_min_) +
                               (beeps_max_ != beeps_min_ ? " to " + std::to_string(beeps_max_) : "")};
        if (beeps_min_ > 0) ++counts_.beeping_keys;
    }
    beeps_ = host.beeps();
    // Every entry starts empty, in overwrite mode.
    if (now == Place::entry && (here_ != Place::entry || (last && *last == enter))) entry_ = EntryModel{};
    here_ = now;
}

void DrillModel::check_state(const Services& s, const DrillState& state) const {
    const Waiting& w = state.waiting;
    if (w.place != here_)
        throw ModelFailure{std::string("the drill's state says it waits at the ") + name(w.place) +
                           ", its screen shows the " + name(here_)};
    const bool cell_ok = here_ == Place::entry ? w.cell.row == screen_layout::prompt_row : w.cell == s.cursor;
    if (!cell_ok)
        throw ModelFailure{std::string("at the ") + name(here_) + " the drill's state records row " +
                           std::to_string(w.cell.row) + ", column " + std::to_string(w.cell.column) +
                           ", the cursor stands at row " + std::to_string(s.cursor.row) + ", column " +
                           std::to_string(s.cursor.column)};
}

void DrillModel::before_key(const Services& s, KeyEvent next) {
    if (here_ != Place::entry || next != enter) return;
    const std::string fault =
        echo_fault(s.screen, s.cursor, s.foreground, entry_, s.window.bottom - s.window.top + 1);
    if (!fault.empty()) throw ModelFailure{fault};
    ++counts_.echoes_checked;
}

void DrillModel::at_end(const Services& s, KeyEvent last) {
    if (here_ == Place::menu && is_char(last, '3')) {
        ++counts_.ends_key_3;
        expect(window_cleared(s.screen), [] { return "key 3 ends the program on a screen not cleared"; });
    } else if (here_ == Place::entry && last == ctrl_c) {
        ++counts_.ends_ctrl_c;
    } else if (here_ == Place::entry && last == KeyEvent::ctrl_break()) {
        ++counts_.ends_ctrl_break;
    } else {
        throw ModelFailure{std::string("the program ended at the ") + name(here_) + " on key " +
                           std::to_string(last.code)};
    }
}

void DrillModel::wrong(Place now, KeyEvent last) const {
    throw ModelFailure{std::string("from the ") + name(here_) + ", key " + std::to_string(last.code) +
                       (last.kind == KeyEvent::Kind::extended ? " (extended)" : "") + " led to the " +
                       name(now)};
}

// Whether the key given last may lead from here_ to now; counts what it did.
void DrillModel::follow(const Services& s, Place now, KeyEvent last) {
    const TextCursor at = s.cursor;
    switch (here_) {
        case Place::start:
            if (now != Place::menu) wrong(now, last);
            break;
        case Place::menu:
            if (is_char(last, '1') && now == Place::entry && at == TextCursor{22, 27}) {
                ++counts_.plotting_choices;
                x_next_ = true;
            } else if (is_char(last, '2') && now == Place::reading_wait) {
                ++counts_.reading_choices;
                ++counts_.reading_passes;
            } else if (now != Place::menu || is_char(last, '1') || is_char(last, '2')) {
                wrong(now, last);
            }
            break;
        case Place::entry: {
            const EntryModel::Step step = entry_.key(last);
            beeps_min_ = step.beeps_min;
            beeps_max_ = step.beeps_max;
            if (step.effect == EntryModel::Effect::enter) {
                entry_ended(s, now, last);
                break;
            }
            // Ctrl+C and Ctrl+Break end the program: no wait may follow.
            if (now != Place::entry || step.effect == EntryModel::Effect::end_program) wrong(now, last);
            if (step.effect == EntryModel::Effect::function_key_line) ++counts_.function_key_line;
            break;
        }
        case Place::next_point:
            if (yes(last) && now == Place::entry && at == TextCursor{22, 27}) {
                x_next_ = true;
            } else if (no(last) && now == Place::menu_question) {
            } else if (now == Place::next_point && !yes(last) && !no(last)) {
                ++counts_.ignored_at_questions;
            } else {
                wrong(now, last);
            }
            break;
        case Place::menu_question:
            if (yes(last) && now == Place::menu) {
                ++counts_.menu_returns;
            } else if (no(last) && now == Place::next_point) {
            } else if (now == Place::menu_question && !yes(last) && !no(last)) {
                ++counts_.ignored_at_questions;
            } else {
                wrong(now, last);
            }
            break;
        case Place::reading_wait:
            // Any key with a key text; the keys without one are dropped.
            if (now != (key_text(last) ? Place::repeat : Place::reading_wait)) wrong(now, last);
            break;
        case Place::repeat:
            if (yes(last) && now == Place::reading_wait) {
                ++counts_.reading_passes;
            } else if (no(last) && now == Place::menu) {
                ++counts_.menu_returns;
            } else if (now == Place::repeat && !yes(last) && !no(last)) {
                ++counts_.ignored_at_questions;
            } else {
                wrong(now, last);
            }
            break;
    }
}

namespace {

// Where Enter in an entry led, read off the screen.
enum class Outcome { redo, x_again, y_asked, y_again, plotted };

const char* name(Outcome o) {
    switch (o) {
        case Outcome::redo: return "Redo from start";
        case Outcome::x_again: return "the x asked again";
        case Outcome::y_asked: return "the y asked";
        case Outcome::y_again: return "the y asked again";
        case Outcome::plotted: return "a point drawn";
    }
    return "?";
}

// A refusal asks again with a new "? " in column 1 of row 24 (the cursor
// waits in column 3) under "Redo from start" on row 23. The kind of refusal
// ("Overflow", "Type mismatch") has scrolled past by then.
bool refusal(const Screen& screen, TextCursor at, Color c) {
    return at == TextCursor{24, 3} && text_is(screen, 23, 1, "Redo from start", c);
}

// While it waits, row 22 still says which coordinate is asked: the x prompt
// from column 1 and, for a y, the y prompt from column 40.
bool prompt_kept(const Screen& screen, bool x_asked) {
    return text_is(screen, 22, 1, "ZADEJ x-ovou sou", 7) && (x_asked || text_is(screen, 22, 40, "ZADEJ y-ovou sou", 7));
}

}  // namespace

// Enter in an entry: a refusal asks again below, a coordinate out of its
// range is asked again on row 22, an x leads to y, a y to a drawn point.
// A plain decimal entry must lead exactly where its reading says, and its
// point must stand where its coordinates say.
void DrillModel::entry_ended(const Services& s, Place now, KeyEvent last) {
    const Screen& screen = s.screen;
    const TextCursor at = s.cursor;
    Outcome seen = Outcome::redo;
    if (now == Place::next_point) {
        if (x_next_) wrong(now, last);
        seen = Outcome::plotted;
    } else if (now != Place::entry) {
        wrong(now, last);
    } else if (refusal(screen, at, s.foreground)) {
        if (!prompt_kept(screen, x_next_))
            throw ModelFailure{std::string("a refused ") + (x_next_ ? "x" : "y") +
                               " waits without its prompt on row 22, which reads «" + printable(row_text(screen, 22)) +
                               "»"};
        seen = Outcome::redo;
    } else if (x_next_ && at == TextCursor{22, 27}) {
        seen = Outcome::x_again;
    } else if (x_next_ && at == TextCursor{22, 66}) {
        seen = Outcome::y_asked;
    } else if (!x_next_ && at == TextCursor{22, 66}) {
        seen = Outcome::y_again;
    } else {
        wrong(now, last);
    }

    const std::optional<PlainReading> reading = read_plain_decimal(entry_.text());
    if (reading) {
        ++counts_.plain_entries;
        const float v = reading->value;
        const Outcome due = reading->overflow ? Outcome::redo
                            : x_next_         ? (v >= -11 && v <= 11 ? Outcome::y_asked : Outcome::x_again)
                                              : (v >= -8 && v <= 8 ? Outcome::plotted : Outcome::y_again);
        if (seen != due)
            throw ModelFailure{std::string("the ") + (x_next_ ? "x" : "y") + " entry «" + printable(entry_.text()) +
                               "» reads as " + (reading->overflow ? "an overflow" : string_form(v)) +
                               " and must lead to " + name(due) + ", but led to " + name(seen)};
    }

    switch (seen) {
        case Outcome::redo:
            ++counts_.refusals;
            if (reading && reading->overflow) ++counts_.refusals_overflow;
            break;
        case Outcome::x_again: ++counts_.x_out_of_range; break;
        case Outcome::y_asked:
            x_next_ = false;
            x_ = reading ? std::optional<float>(reading->value) : std::nullopt;
            break;
        case Outcome::y_again: ++counts_.y_out_of_range; break;
        case Outcome::plotted:
            ++counts_.points_plotted;
            if (reading && x_) {
                const std::string fault = plotted_point_fault(screen, *x_, reading->value);
                if (!fault.empty()) throw ModelFailure{fault};
                ++counts_.points_checked;
            }
            break;
    }
}

void check_run_end(const ScriptHost& host, const Services& s, bool ended) {
    expect(host.standard_output().empty(), [&] { return "a run-time error report: " + host.standard_output(); });
    expect(host.display_restores() == (ended ? 1 : 0),
           [] { return "the display restored other than once at the end"; });
    expect(s.keys.empty(), [] { return "keys left in the queue at the end"; });
}

}  // namespace souradnice::testing
