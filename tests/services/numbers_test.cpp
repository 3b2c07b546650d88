/*
 * Checks how numbers become text, how that text is printed, and how values are brought to
 * integers. Text forms are compared as exact strings, so the sign column and the digit count are
 * part of the contract. Printing is judged by comparing a whole screen with one built cell by
 * cell, after the harness has entered graphics mode and the cursor has been placed. round_int must
 * throw a RuntimeError where its result leaves sixteen bits, while floor_int has no such limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "services/errors.h"
#include "services/numbers.h"
#include "services/text.h"
#include "support/harness.h"

namespace souradnice {
namespace {

struct FormatCase {
    float value;
    const char* text;
};

TEST(NumberToText, FormsOfTheDrillsValuesAndTheNotationLimits) {
    // A value that is not negative keeps a blank where the minus would stand. At most seven
    // significant digits survive, and the notation is picked after rounding: 9999999.5 rounds up
    // to eight digits, so it becomes 1E+07. Small values stay plain while seven decimals are
    // enough, as .0000001 does, but 1.2E-07 would need eight.
    const FormatCase cases[] = {
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {5.0f, " 5"},
        {-5.0f, "-5"},
        {10.0f, " 10"},
        {-11.0f, "-11"},
        {2.5f, " 2.5"},
        {-0.5f, "-.5"},
        {0.001f, " .001"},
        {0.33333333f, " .3333333"},
        {0.66666667f, " .6666667"},
        {0.1f, " .1"},
        {100.0f, " 100"},
        {1234567.0f, " 1234567"},
        {1234567.5f, " 1234568"},
        {12345678.0f, " 1.234568E+07"},
        {10000000.0f, " 1E+07"},
        {9999999.5f, " 1E+07"},
        {0.00001f, " .00001"},
        {0.0000001f, " .0000001"},
        {0.00000012f, " 1.2E-07"},
        {0.00000001f, " 1E-08"},
        {0.000123456789f, " 1.234568E-04"},
        {3.4E+38f, " 3.4E+38"},
        // A halfway digit rounds up, not to even (printf would give 1.007812).
        {1.0078125f, " 1.007813"},
        {-1.0078125f, "-1.007813"},
        // 0.01 is 0.0099999997764825820922851562 as a single: the carry runs
        // out of the first digit.
        {0.01f, " .01"},
        {-123.25f, "-123.25"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {std::numeric_limits<float>::min(), " 1.175494E-38"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_to_text(c.value), c.text) << "value " << c.value;
}

TEST(NumberToText, ValuesOutsideTheFiniteRangeStillGetAText) {
    EXPECT_EQ(number_to_text(std::numeric_limits<float>::infinity()), " INF");
    EXPECT_EQ(number_to_text(-std::numeric_limits<float>::infinity()), "-INF");
    EXPECT_EQ(number_to_text(std::nanf("")), " NAN");
}

// The expected screen: the bytes painted straight into their cells.
Screen painted(const std::string& bytes, TextPos from, Color colour) {
    Screen screen;
    // Only the column advances, so the bytes must fit on the row they start on.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        paint_cell(screen, {from.row, static_cast<std::int16_t>(from.column + i)},
                   static_cast<std::uint8_t>(bytes[i]), colour);
    return screen;
}

struct PrintCase {
    std::int16_t column;
    TextPos written_at;
    TextCursor after;
};

TEST(PrintNumber, TheFormStaysOnOneRowAndTheLineEndsOnce) {
    const PrintCase cases[] = {
        // " 10 " needs 4 cells and only 3 are left: a new row first.
        {78, {6, 1}, {7, 1}},
        // Exactly 4 cells left: it fits, and the line ends once.
        {77, {5, 77}, {6, 1}},
        {1, {5, 1}, {6, 1}},
    };
    for (const auto& c : cases) {
        testing::Harness h;
        h.in_graphics_mode();
        locate(h.s, 5, c.column);
        print_number(h.s, 10.0f);
        // Starting at column 78, an unmoved 10 would light row 5, where the expected screen is
        // blank.
        EXPECT_EQ(h.s.screen, painted(" 10 ", c.written_at, h.s.foreground)) << "column " << c.column;
        EXPECT_EQ(h.s.cursor, c.after) << "column " << c.column;
    }
}

TEST(PrintNumber, WritesTheStringFormAndOneBlank) {
    testing::Harness h;
    h.in_graphics_mode();
    locate(h.s, 3, 10);
    print_number(h.s, -0.5f);
    EXPECT_EQ(h.s.screen, painted("-.5 ", {3, 10}, h.s.foreground));
    EXPECT_EQ(h.s.cursor, (TextCursor{4, 1}));
}

TEST(FloorInt, GreatestIntegerNotAbove) {
    EXPECT_EQ(floor_int(22.99f), 22.0f);
    EXPECT_EQ(floor_int(0.0f), 0.0f);
    EXPECT_EQ(floor_int(-0.5f), -1.0f);
    EXPECT_EQ(floor_int(-3.0f), -3.0f);
    EXPECT_EQ(floor_int(1e20f), 1e20f);  // no range limit
    // Unsuffixed literals pass doubles. Narrowed to a single first, 22.999999999 would become 23
    // and -1e-300 would become -0, giving 23 and 0 as floors.
    EXPECT_EQ(floor_int(22.999999999), 22.0);
    EXPECT_EQ(floor_int(-1e-300), -1.0);
    // The largest draw times 23 stays below 23.
    EXPECT_EQ(floor_int(double(1.0f - 0x1p-24f) * 23), 22.0);
}

TEST(RoundInt, HalvesToEven) {
    struct Case {
        double value;
        std::int16_t result;
    };
    // Ties go to the even neighbour: 2.5 gives 2 and 13.5 gives 14. The range applies to the
    // rounded value, which is why -32768.5 is accepted as -32768.
    const Case cases[] = {
        {0.5, 0},        {1.5, 2},          {2.5, 2},         {-2.5, -2},       {13.5, 14},
        {47.5, 48},      {-0.5, 0},         {-1.5, -2},       {0.49999997, 0},  {2.5000001, 3},
        {-7.6, -8},      {32767.4f, 32767}, {32766.5, 32766}, {-32768.5, -32768}, {-32768.4, -32768},
    };
    for (const Case& c : cases) EXPECT_EQ(round_int(c.value), c.result) << c.value;
}

TEST(RoundInt, OutsideSixteenBitsOrNotANumberIsOverflow) {
    // 32767.5 ties to the even 32768, one past the top, and -32768.6 rounds to -32769, one past
    // the bottom.
    const double bad[] = {32767.5, 32768.0, -32769.5, -32768.6, 1e10, -1e300,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        try {
            round_int(v);
            ADD_FAILURE() << v << ": no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.message, overflow) << v;
        }
    }
}

}  // namespace
}  // namespace souradnice
