// The reading passes of a class code as the drill itself makes them: one run
// on the script host with the keys a pupil presses (2 on the menu, any key
// once the points are written down, A for the next pass), each pass looked at
// while the drill waits for the pupil to write its points down. The
// worksheets print these passes and the classroom server marks against them.
#pragma once

#include <functional>
#include <vector>

#include "drill/drill.h"
#include "pass/pass.h"
#include "services/context.h"

namespace souradnice {

// Calls at_pass with the services and the drill's state at passes 1..count
// in turn. Throws std::runtime_error if the drill does not show them.
void each_reading_pass(const TimeOfDay& code, int count,
                       const std::function<void(const Services&, const DrillState&)>& at_pass);

// The points of passes 1..count, each lettered from A in order.
std::vector<std::vector<PassPoint>> reading_points(const TimeOfDay& code, int count);

}  // namespace souradnice
