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

TEST(Strings, LabelsAreBuiltFromPieces) {
    EXPECT_EQ(concat(concat(concat(concat("[", number_to_text(3)), ";"), number_to_text(-5)), "]"),
              "[ 3;-5]");
    EXPECT_EQ(concat(concat(concat(concat("[", number_to_text(0)), ";"), number_to_text(-0.0f)), "]"),
              "[ 0; 0]");
    // Byte 0 is an ordinary character.
    EXPECT_EQ(concat(std::string("a\0", 2), "b"), std::string("a\0b", 3));
}

TEST(Strings, ConcatenationUpToTheLongestString) {
    const std::string half(max_string_length / 2, 'x');
    EXPECT_EQ(concat(half, std::string(max_string_length - half.size(), 'y')).size(), max_string_length);
    try {
        concat(half, std::string(max_string_length - half.size() + 1, 'y'));
        FAIL() << "a string longer than the limit was made";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.message, illegal_function_call);
    }
}

struct SubstringCase {
    const char* s;
    std::int16_t start;
    std::int16_t length;
    const char* result;
};

TEST(Strings, Substring) {
    const SubstringCase cases[] = {
        {"AB", 3, 1, ""},
        {"AB", 2, 5, "B"},
        {"AB", 1, 0, ""},
        {"AB", 1, 2, "AB"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, 1, "J"},
        {"", 1, 1, ""},
        {"AB", 32767, 32767, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substring(c.s, c.start, c.length), c.result) << c.s << " " << c.start << " " << c.length;
}

TEST(Strings, SubstringRefusesAStartBelowOneAndANegativeLength) {
    const std::pair<std::int16_t, std::int16_t> refused[] = {{0, 1}, {-32768, 1}, {1, -1}};
    for (const auto& [start, length] : refused) {
        try {
            substring("AB", start, length);
            ADD_FAILURE() << "accepted start " << start << " length " << length;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.message, illegal_function_call);
        }
    }
}

}  // namespace
}  // namespace souradnice
