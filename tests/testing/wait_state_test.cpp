// The drill records where it waits (DrillState::waiting) for the products
// that look at a waiting run; here sessions through every wait are typed one
// key per wait and, at each wait, that record is held against the screen:
// the place read off it and the cell the cursor stands on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "headless/key_script.h"
#include "headless/watched_run.h"
#include "testing/drill_place.h"
#include "testing/screen_text.h"

namespace souradnice::testing {
namespace {

struct Session {
    const char* name;
    const char* keys;
    std::set<Place> reaches;  // the places the session waits at
};

using P = Place;

TEST(WaitState, TheDrillsRecordOfEachWaitAgreesWithItsScreen) {
    const Session sessions[] = {
        {"menu keys ignored", "9x", {P::menu}},
        {"one point, then the questions", "13{Enter}-5{Enter}nnax",
         {P::menu, P::entry, P::next_point, P::menu_question}},
        {"back to the menu", "11{Enter}1{Enter}nax", {P::menu, P::entry, P::next_point, P::menu_question}},
        {"refusals and ranges", "1x{Enter}12{Enter}3{Enter}9{Enter}", {P::menu, P::entry}},
        {"two reading passes", "2xaxqn3", {P::menu, P::reading_wait, P::repeat}},
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.name);
        const KeyScript script = parse_key_script(session.keys);
        ASSERT_TRUE(script.ok()) << script.error;
        WatchedRun run;
        run.host().set_delivery(ScriptHost::Delivery::one_per_wait);
        run.host().add_keys(script.keys);
        std::set<Place> shown;
        run.at_wait([&](const Services& s, ScriptHost&) {
            const Place on_screen = place_of(s.screen, s.cursor);
            shown.insert(on_screen);
            const Waiting& recorded = run.drill_state().waiting;
            EXPECT_EQ(name(recorded.place), std::string(name(on_screen))) << name(on_screen);
            if (on_screen == Place::entry)
                EXPECT_EQ(recorded.cell.row, 22) << name(on_screen);
            else
                EXPECT_EQ(recorded.cell, s.cursor) << name(on_screen);
        });
        run.run();
        EXPECT_EQ(shown, session.reaches);
    }
}

// The reading pass's answers as the drill's state spells them are the lines
// its results screen shows.
TEST(WaitState, ReadingAnswersAreTheResultsScreensLines) {
    for (const TimeOfDay clock : {TimeOfDay{12, 0, 0, 0}, TimeOfDay{8, 15, 30, 25}}) {
        WatchedRun run(parse_key_script("2x").keys, clock);
        run.run();
        const DrillState& state = run.drill_state();
        ASSERT_EQ(state.waiting.place, Place::repeat);
        std::set<std::string> different;
        for (std::int16_t i = 1; i <= 10; ++i) {
            const std::string line = reading_answer(state, i);
            EXPECT_EQ(line, result_line(run.services().screen, i + 1)) << i;
            different.insert(line);
        }
        EXPECT_EQ(different.size(), 10u);
    }
}

}  // namespace
}  // namespace souradnice::testing
