// A model of the drill seen from outside: where it waits, read off the
// screen, and where each key may lead from there. The storm tool, the drill's
// fuzz target and tests check every wait and every end of a run against it.
// In the plotting dialogue it also works out what each entry must come to
// (testing/entry_oracle.h): its echo, its beeps and, for a plain decimal, the
// reading, the range check and the point drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/keyboard.h"
#include "drill/drill.h"
#include "hosts/script_host.h"
#include "services/context.h"
#include "testing/drill_place.h"
#include "testing/entry_oracle.h"

namespace souradnice::testing {

// A check of the model that did not hold; what says which.
struct ModelFailure {
    std::string what;
};

// Where the program waits (drill/drill.h, read off the screen by
// testing/drill_place.h), by the names the model's users know.
using souradnice::name;
using souradnice::Place;
using souradnice::place_of;

// Rows 1..24 blank; row 25 may hold the function-key line.
bool window_cleared(const Screen& screen);

// What the keys did, over any number of runs.
struct DrillCounts {
    std::uint64_t ends_key_3 = 0;
    std::uint64_t ends_ctrl_c = 0;
    std::uint64_t ends_ctrl_break = 0;
    std::uint64_t plotting_choices = 0;
    std::uint64_t reading_choices = 0;
    std::uint64_t menu_returns = 0;
    std::uint64_t points_plotted = 0;
    std::uint64_t reading_passes = 0;
    std::uint64_t refusals = 0;           // "Redo from start", with the prompt kept above it
    std::uint64_t refusals_overflow = 0;  // of them plain decimals too large for a single
    std::uint64_t x_out_of_range = 0;
    std::uint64_t y_out_of_range = 0;
    std::uint64_t ignored_at_questions = 0;
    std::uint64_t function_key_line = 0;
    std::uint64_t echoes_checked = 0;   // entries whose echo was compared at Enter
    std::uint64_t plain_entries = 0;    // entries read as plain decimals, outcome foretold
    std::uint64_t points_checked = 0;   // points whose label, cross and guide lines were compared
    std::uint64_t beeping_keys = 0;     // keys that had to beep, and did
};

// One run of the drill with keys one per wait.
class DrillModel {
public:
    explicit DrillModel(DrillCounts& counts) : counts_(counts) {}

    // At a wait, once the key given last (none before the first) has been
    // taken: the queue is empty, the cursor on the grid, that key led to a
    // place it may lead to, did there what it must and beeped as often as it
    // must. Without a last key (keys typed ahead) only the first two hold.
    // Throws ModelFailure.
    void at_wait(const Services& s, const ScriptHost& host, std::optional<KeyEvent> last);

    // At the same wait, the key about to be given: Enter in an entry has the
    // entry's echo checked while the whole of it stands on the screen.
    // Throws ModelFailure.
    void before_key(const Services& s, KeyEvent next);

    // The program ended on the key given last: an end that key may make
    // where the program was. Throws ModelFailure.
    void at_end(const Services& s, KeyEvent last);

    Place here() const { return here_; }

    // After at_wait: the drill's own record of where it waits agrees with
    // the screen, the same place, and the cell the cursor stands on (for an
    // entry, whose cursor the line editor moves on, a cell of the prompt
    // row). Throws ModelFailure.
    void check_state(const Services& s, const DrillState& state) const;

private:
    [[noreturn]] void wrong(Place now, KeyEvent last) const;
    void follow(const Services& s, Place now, KeyEvent last);
    void entry_ended(const Services& s, Place now, KeyEvent last);

    DrillCounts& counts_;
    Place here_ = Place::start;
    bool x_next_ = false;  // the entry being typed is an x
    EntryModel entry_;     // the entry being typed
    std::optional<float> x_;  // the accepted x, when it was a plain decimal
    int beeps_ = 0;        // the host's beeps at the wait before
    int beeps_min_ = 0;    // how many the key given last must add
    int beeps_max_ = 0;
};

// After a run of the drill, ended or out of keys: no run-time error report,
// the display put back once if and only if it ended, no key left queued.
void check_run_end(const ScriptHost& host, const Services& s, bool ended);

}  // namespace souradnice::testing
