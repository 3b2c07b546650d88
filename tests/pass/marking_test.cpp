#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "pass/pass.h"

namespace souradnice {
namespace {

// What the answer sheet takes as a written coordinate, and its value.
TEST(Marking, AWrittenCoordinateIsAnOptionalMinusAndOneOrTwoDigits) {
    const struct {
        std::string_view text;
        bool valid;
        std::optional<int> value;
    } cases[] = {
        {"", true, std::nullopt},  // left blank: taken, but never right
        {"0", true, 0},     {"-0", true, 0},   {"7", true, 7},       {"-11", true, -11},
        {"08", true, 8},    {"99", true, 99},  {"-", false, {}},     {"100", false, {}},
        {"-100", false, {}}, {"+3", false, {}}, {"3-", false, {}},   {" 3", false, {}},
        {"3 ", false, {}},  {"1.", false, {}}, {"--1", false, {}},  {"x", false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_written(c.text), c.valid) << c.text;
        EXPECT_EQ(written_value(c.text), c.value) << c.text;
    }
}

TEST(Marking, AnAnswerIsRightOnlyWhenBothCoordinatesAreThePoints) {
    const struct {
        std::string_view x, y;
        bool right;
    } cases[] = {
        {"-11", "8", true}, {"-11", "08", true}, {"11", "8", false}, {"-11", "-8", false},
        {"-11", "", false}, {"", "8", false},    {"", "", false},    {"-11 ", "8", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answer_right(c.x, c.y, -11, 8), c.right) << c.x << ";" << c.y;
    EXPECT_TRUE(answer_right("-0", "0", 0, 0));
    // A blank is no number, not 0: wrong on an axis and at the origin too.
    const struct {
        std::string_view x, y;
        int right_x, right_y;
    } blanks[] = {{"", "-3", 0, -3}, {"7", "", 7, 0}, {"", "", 0, 0}};
    for (const auto& b : blanks)
        EXPECT_FALSE(answer_right(b.x, b.y, b.right_x, b.right_y)) << b.x << ";" << b.y;
}

// A pass whose points make every mistake and every overlap of two possible:
// A (3,-2), B (4,-2) a step from A and a point of its own, C (-3,3) where
// swapped and signs both fit, D (0,5) on the y axis, E (5,0) on the x axis,
// F (2,2) on the diagonal, G (-3,-3) both signs and swapped alike.
TEST(Marking, AWrongAnswerIsNamedByTheFirstMistakeThatFits) {
    const std::vector<PassPoint> points = {{3, -2}, {4, -2}, {-3, 3}, {0, 5}, {5, 0},
                                           {2, 2},  {-3, -3}, {-7, 6}, {9, 1}, {-1, -8}};
    const struct {
        std::size_t at;
        std::string_view x, y;
        Mistake mistake;
        int point = -1;
    } cases[] = {
        {0, "3", "-2", Mistake::none},
        {0, "03", "-2", Mistake::none},
        {0, "", "-2", Mistake::blank},
        {0, "3", "", Mistake::blank},
        {0, "", "", Mistake::blank},
        {0, "-2", "3", Mistake::swapped},
        {0, "-3", "-2", Mistake::sign_x},
        {0, "3", "2", Mistake::sign_y},
        {0, "-3", "2", Mistake::signs},
        {0, "2", "-2", Mistake::one_step},
        {0, "3", "-1", Mistake::one_step},
        {0, "4", "-1", Mistake::other},          // a step along each axis is two
        {0, "4", "-2", Mistake::other_point, 1},  // B's point, though also a step off
        {0, "-7", "6", Mistake::other_point, 7},  // a point far off: written on H's row
        {1, "3", "-2", Mistake::other_point, 0},
        {2, "3", "-3", Mistake::swapped},         // and both signs: swapped comes first
        {3, "5", "0", Mistake::swapped},          // and E's point: swapped comes first
        {3, "0", "-5", Mistake::sign_y},
        {3, "-0", "5", Mistake::none},            // no sign of x to get wrong at 0
        {4, "-5", "0", Mistake::sign_x},
        {4, "5", "-0", Mistake::none},
        {4, "0", "5", Mistake::swapped},
        {5, "2", "2", Mistake::none},
        {5, "-2", "-2", Mistake::signs},
        {5, "2", "3", Mistake::one_step},
        {6, "3", "3", Mistake::signs},            // swapped needs x and y apart
        {6, "-3", "3", Mistake::sign_y},          // though also C's point
        {9, "1", "8", Mistake::signs},
        {9, "-8", "-1", Mistake::swapped},
        {9, "99", "-8", Mistake::other},
    };
    for (const auto& c : cases) {
        const Diagnosis d = diagnose(c.x, c.y, points, c.at);
        EXPECT_EQ(d.mistake, c.mistake) << static_cast<char>('A' + c.at) << " " << c.x << ";" << c.y;
        EXPECT_EQ(d.point, c.point) << static_cast<char>('A' + c.at) << " " << c.x << ";" << c.y;
        // The name agrees with the mark.
        EXPECT_EQ(d.mistake == Mistake::none, answer_right(c.x, c.y, points[c.at].x, points[c.at].y));
    }
}

}  // namespace
}  // namespace souradnice
