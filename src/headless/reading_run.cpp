/*
 * Leads the drill through its reading passes by answering each wait from inside the wait itself.
 * The hook picks the key by the place where the drill waits; giving none ends the run.
 * reading_points copies the points out during each call, because the state belongs to a run that
 * is gone when each_reading_pass returns.
 */
#include "headless/reading_run.h"

#include <stdexcept>
#include <string>

#include "core/keyboard.h"
#include "headless/watched_run.h"

namespace souradnice {

void each_reading_pass(const TimeOfDay& code, int count,
                       const std::function<void(const Services&, const DrillState&)>& at_pass) {
    int seen = 0;
    // A key at each wait; the run stops where none is given.
    WatchedRun run({}, code);
    run.host().set_delivery(ScriptHost::Delivery::one_per_wait);
    run.at_wait([&](const Services& s, ScriptHost& host) {
        const DrillState& state = run.drill_state();
        switch (state.waiting.place) {
            case Place::menu:
                // Only the first menu gets a key; a later return to it ends the run.
                if (seen == 0) host.add_key(KeyEvent::character('2'));
                return;
            case Place::reading_wait:
                if (seen == count) return;
                ++seen;
                at_pass(s, state);
                host.add_key(KeyEvent::character('x'));
                return;
            case Place::repeat:
                if (seen < count) host.add_key(KeyEvent::character('a'));
                return;
            default:
                return;
        }
    });
    // The run should stop for want of a key: with a count of 2 the keys are 2, x, a, x, and the
    // next repeat question gets none. A drill that ends by itself is a failure even after enough
    // passes.
    if (run.run().ended || seen != count)
        throw std::runtime_error("the drill did not show " + std::to_string(count) + " reading passes");
}

std::vector<std::vector<PassPoint>> reading_points(const TimeOfDay& code, int count) {
    std::vector<std::vector<PassPoint>> passes;
    each_reading_pass(code, count, [&](const Services&, const DrillState& state) {
        auto& points = passes.emplace_back();
        // The coordinate arrays are read from index 1, and the casts drop any fraction.
        for (std::int16_t i = 1; i <= pass_shape::points; ++i)
            points.push_back({static_cast<int>((*state.points_x)[i]), static_cast<int>((*state.points_y)[i])});
    });
    return passes;
}

}  // namespace souradnice
