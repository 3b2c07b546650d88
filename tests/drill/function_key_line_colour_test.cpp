#include <gtest/gtest.h>

#include <string>

#include "drill_run.h"

namespace souradnice {
namespace {

using testing::DrillRun;
using testing::glyph_colours;

// Once Ctrl+T has switched the function-key line on, every clear of the
// screen writes it again on row 25 in the colour in force at that moment:
// green for an exercise screen (its opening sets 2 just before the clear),
// and whatever the last question left for the menu.
TEST(FunctionKeyLine, EachClearRewritesItInTheColourOfThatMoment) {
    const struct {
        const char* keys;
        const char* screen;
        Color colour;
    } cases[] = {
        {"1{Ctrl+T}", "x prompt", 7},
        {"1{Ctrl+T}{Enter}{Enter}na", "menu after plotting", 2},
        {"1{Ctrl+T}{Enter}{Enter}na2", "reading screen", 2},
        {"1{Ctrl+T}{Enter}{Enter}na2xn", "menu after reading", 13},
    };
    std::string line;
    for (int key = 1; key <= 10; ++key) {
        const std::string number = std::to_string(key);
        line += number + std::string(8 - number.size(), ' ');
    }
    for (const auto& c : cases) {
        const DrillRun run(c.keys);
        ASSERT_FALSE(run.ended) << c.screen;
        EXPECT_EQ(run.text(25, 1, 80), line) << c.screen;
        EXPECT_EQ(glyph_colours(run.screen(), 25, 1, 80), std::set<Color>{c.colour}) << c.screen;
    }
}

}  // namespace
}  // namespace souradnice
