#include "worksheet/reading_passes.h"

#include <stdexcept>

#include "headless/watched_run.h"
#include "worksheet/worksheet.h"
#include "core/keyboard.h"
#include "drill/drill.h"

namespace souradnice {

std::vector<ReadingPass> reading_passes(const TimeOfDay& code, int count) {
    std::vector<ReadingPass> passes;
    // One run, a key at each wait: menu key 2 starts the exercise; in each
    // pass the screen and the points are taken while the drill waits for the
    // pupil to write them down, any key (x) shows the results and A asks for
    // the next pass. The run stops where no key is given.
    WatchedRun run({}, code);
    run.host().set_delivery(ScriptHost::Delivery::one_per_wait);
    run.at_wait([&](const Services& s, ScriptHost& host) {
        const DrillState& state = run.drill_state();
        switch (state.waiting.place) {
            case Place::menu:
                if (passes.empty()) host.add_key(KeyEvent::character('2'));
                return;
            case Place::reading_wait: {
                if (static_cast<int>(passes.size()) == count) return;
                ReadingPass pass;
                pass.screen = std::make_shared<const Screen>(s.screen);
                for (std::int16_t i = 1; i <= pass_shape::points; ++i)
                    pass.answers.push_back(reading_answer(state, i));
                passes.push_back(std::move(pass));
                host.add_key(KeyEvent::character('x'));
                return;
            }
            case Place::repeat:
                if (static_cast<int>(passes.size()) < count) host.add_key(KeyEvent::character('a'));
                return;
            default:
                return;
        }
    });
    if (run.run().ended || static_cast<int>(passes.size()) != count)
        throw std::runtime_error("the drill did not show " + std::to_string(count) + " reading passes");
    return passes;
}

}  // namespace souradnice
