// The reading passes of a class code, taken from the drill itself: it runs
// headless on the script host, with the keys a pupil presses, and each pass's
// screen and answers are taken from one run at the pass's wait (the screen it
// painted, the points its state holds).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "core/screen.h"

namespace souradnice {

struct ReadingPass {
    // The screen while the drill waits for the pupil to write the points down.
    std::shared_ptr<const Screen> screen;
    // The ten result lines as the results screen shows them, e.g. "A[-3; 5]"
    // (reading_answer).
    std::vector<std::string> answers;
};

// Passes 1..count of a run started with the clock at `code`. Throws
// std::runtime_error if the drill does not show what a pass shows.
std::vector<ReadingPass> reading_passes(const TimeOfDay& code, int count);

}  // namespace souradnice
