#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "drill_run.h"
#include "core/cp852.h"

namespace souradnice {
namespace {

using testing::DrillRun;
using testing::glyph_colours;

struct Point {
    int x, y;
    friend bool operator==(const Point&, const Point&) = default;
};

// A first pass from the clock 08:21:24.00 (30084 seconds), worked out with the
// 24-bit generator by hand. It holds most of the awkward cases at once.
const TimeOfDay clock_time{8, 21, 24, 0};
const Point pass[10] = {
    {-10, -3},
    {0, 0},    // B at the origin
    {4, 5},
    {0, 2},    // D on the y axis, in the column of the number 2
    {-1, -5},
    {-4, -7},  // F; G falls on the very same place and is drawn again
    {2, 5},
    {2, -6},
    {-11, 0},  // I on the x axis at its left end
    {11, -3},  // J at the right end
};

// The generator: upper 16 bits of the state from the clock value as a
// double, then state * FD43FD + C39EC3 mod 2^24 for each value.
TEST(ReadingPass, TheTableIsWhatTheGeneratorGives) {
    const auto bits = std::bit_cast<std::uint64_t>(30084.0);
    std::uint32_t state = static_cast<std::uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF) << 8;
    auto next = [&state](int n) {
        state = static_cast<std::uint32_t>((std::uint64_t{state} * 0xFD43FD + 0xC39EC3) & 0xFFFFFF);
        return static_cast<int>((std::uint64_t{state} * static_cast<std::uint64_t>(n)) >> 24);
    };
    Point drawn[10];
    for (Point& p : drawn) {
        p.x = next(23) - 11;
        p.y = next(17) - 8;
    }
    EXPECT_EQ(drawn[6], drawn[5]);
    drawn[6] = {next(23) - 11, next(17) - 8};  // the two values after the twenty
    for (int i = 0; i < 10; ++i) EXPECT_EQ(drawn[i], pass[i]) << char('A' + i);
}

TEST(ReadingPass, TenLettersStandLeftOfTheirCrosses) {
    const DrillRun run("2", clock_time);
    ASSERT_FALSE(run.ended);
    // Row 13 - y, column 40 + 3x.
    std::map<std::pair<int, int>, char> letters;
    for (int i = 0; i < 10; ++i) letters[{13 - pass[i].y, 40 + 3 * pass[i].x}] = char('A' + i);
    ASSERT_EQ(letters.size(), 10u);

    // Every capital on the plane, and nothing else: all ten, K to Z never
    // appear. No later line crosses a letter in this pass.
    std::map<std::pair<int, int>, char> shown;
    for (int row = 4; row <= 21; ++row)
        for (int column = 1; column <= 80; ++column) {
            const auto c = cell_char(run.screen(), row, column);
            if (c && *c >= 'A' && *c <= 'Z') shown[{row, column}] = static_cast<char>(*c);
        }
    EXPECT_EQ(shown, letters);
    for (const auto& [cell, letter] : letters)
        EXPECT_EQ(glyph_colours(run.screen(), cell.first, cell.second, 1), std::set<Color>{13})
            << letter;
    // D takes the place of the "2" of " 2" on the y axis; its sign cell stays.
    EXPECT_EQ(run.text(11, 39, 2), " D");
}

TEST(ReadingPass, CrossesAtTheirPixelsAndGuideLinesOnlyOffTheAxes) {
    const DrillRun run("2", clock_time);
    const Screen& screen = run.screen();
    for (int i = 0; i < 10; ++i) {
        const int px = 324 + 24 * pass[i].x;
        const int py = 175 - 14 * pass[i].y;
        const bool on_axis = pass[i].x == 0 || pass[i].y == 0;
        EXPECT_EQ(screen.pixel(px, py), on_axis ? 13 : 7) << char('A' + i);
        for (int d : {-2, 2}) {
            EXPECT_EQ(screen.pixel(px + d, py + d), 13) << char('A' + i) << d;
            EXPECT_EQ(screen.pixel(px + d, py - d), 13) << char('A' + i) << d;
        }
    }
    // I and J sit on the outermost ticks, 60 and 588.
    EXPECT_EQ(screen.pixel(60 - 2, 175 - 2), 13);
    EXPECT_EQ(screen.pixel(588 + 2, 217 + 2), 13);
    // J's guide lines end on the axes: grey down to the x axis, over the
    // tick's lower half; the upper half of the tick stays red.
    for (int y = 176; y <= 216; ++y) ASSERT_EQ(screen.pixel(588, y), 7) << y;
    EXPECT_EQ(screen.pixel(588, 174), 12);
    EXPECT_EQ(screen.pixel(325, 217), 7);
    // D (x = 0) and I (y = 0) draw none: the axes keep their colour where
    // their guide lines would run, and nothing else crosses there.
    for (int y = 148; y <= 174; ++y) ASSERT_EQ(screen.pixel(324, y), 12) << y;
    for (int x = 100; x <= 200; ++x) ASSERT_EQ(screen.pixel(x, 175), 12) << x;
}

TEST(ReadingPass, KeysWithoutAKeyTextDoNotEndTheWait) {
    const DrillRun waiting("2", clock_time);
    const DrillRun ignored("2{Ctrl+Break}{Alt+Enter}ř{Alt+Esc}", clock_time);
    ASSERT_FALSE(ignored.ended);
    EXPECT_EQ(ignored.screen(), waiting.screen());
    EXPECT_TRUE(ignored.h.s.keys.empty());
}

TEST(ReadingPass, AKeyTypedDuringTheDrawingShowsTheResultsAtOnce) {
    const DrillRun run("2x", clock_time);
    // The only sleep is at the repeat question: the key was already queued.
    EXPECT_EQ(run.h.host.waits(), 1);
    EXPECT_EQ(run.text(1, 1, 8), cp852("VÝSLEDKY"));
    const char* lines[10] = {"A[-10;-3]", "B[ 0; 0]", "C[ 4; 5]",  "D[ 0; 2]",  "E[-1;-5]",
                             "F[-4;-7]",  "G[ 2; 5]", "H[ 2;-6]", "I[-11; 0]", "J[ 11;-3]"};
    for (int i = 0; i < 10; ++i) {
        const std::string line = lines[i];
        EXPECT_EQ(run.text(i + 2, 1, line.size() + 1), line + " ") << "row " << i + 2;
    }
    // The markers away from the list stay: C at row 8, J at row 16.
    EXPECT_EQ(cell_char(run.screen(), 8, 52), 'C');
    EXPECT_EQ(cell_char(run.screen(), 16, 73), 'J');
}

}  // namespace
}  // namespace souradnice
