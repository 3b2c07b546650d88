#include <gtest/gtest.h>

#include <optional>
#include <string_view>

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
}

}  // namespace
}  // namespace souradnice
