#include <gtest/gtest.h>

#include <string>

#include "headless/reading_run.h"
#include "worksheet/reading_passes.h"

namespace souradnice {
namespace {

// The points the classroom server marks against are the ones the worksheet
// prints (and the drill's results screen lists), pass by pass; each pass
// lies on the plane and has ten points apart.
TEST(ReadingRun, ThePointsOfAClassCodesPassesAreTheOnesItsWorksheetShows) {
    for (const TimeOfDay code : {TimeOfDay{8, 15, 30, 25}, TimeOfDay{23, 59, 59, 99}}) {
        const auto points = reading_points(code, 12);
        const auto printed = reading_passes(code, 12);
        ASSERT_EQ(points.size(), 12u);
        for (std::size_t p = 0; p < points.size(); ++p) {
            ASSERT_EQ(points[p].size(), static_cast<std::size_t>(pass_shape::points));
            for (std::size_t i = 0; i < points[p].size(); ++i) {
                const PassPoint& at = points[p][i];
                EXPECT_EQ(std::string(1, static_cast<char>('A' + i)) + "[" + (at.x < 0 ? "" : " ") +
                              std::to_string(at.x) + ";" + (at.y < 0 ? "" : " ") + std::to_string(at.y) + "]",
                          printed[p].answers[i])
                    << "pass " << p + 1;
                EXPECT_GE(at.x, pass_shape::x_min);
                EXPECT_LE(at.x, pass_shape::x_max);
                EXPECT_GE(at.y, pass_shape::y_min);
                EXPECT_LE(at.y, pass_shape::y_max);
                for (std::size_t j = 0; j < i; ++j) EXPECT_NE(points[p][j], at) << "pass " << p + 1;
            }
        }
        // The same passes from a run of fewer: the server may make them in steps.
        EXPECT_EQ(reading_points(code, 3), std::vector(points.begin(), points.begin() + 3));
    }
    EXPECT_NE(reading_points({8, 15, 30, 25}, 1), reading_points({8, 15, 31, 25}, 1));
}

}  // namespace
}  // namespace souradnice
