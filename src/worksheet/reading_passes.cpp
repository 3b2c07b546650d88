/*
 * Collects one ReadingPass for each call each_reading_pass makes to the lambda, in call order.
 */
#include "worksheet/reading_passes.h"

#include "headless/reading_run.h"
#include "worksheet/worksheet.h"
#include "drill/drill.h"

namespace souradnice {

std::vector<ReadingPass> reading_passes(const TimeOfDay& code, int count) {
    std::vector<ReadingPass> passes;
    each_reading_pass(code, count, [&](const Services& s, const DrillState& state) {
        ReadingPass pass;
        // Copies the Screen, so the pass keeps its picture whatever is painted on s.screen
        // afterwards.
        pass.screen = std::make_shared<const Screen>(s.screen);
        for (std::int16_t i = 1; i <= pass_shape::points; ++i) pass.answers.push_back(reading_answer(state, i));
        passes.push_back(std::move(pass));
    });
    return passes;
}

}  // namespace souradnice
