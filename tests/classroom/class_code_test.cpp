/*
 * Checks parse_class_code at the lowest and highest value of each field, with format_class_code as
 * its inverse, and then on texts it must refuse.
 */
#include "classroom/class_code.h"

#include <gtest/gtest.h>

#include <string>

namespace souradnice {
namespace {

TEST(ClassCode, ReadsEachFieldAtItsBounds) {
    struct Case {
        const char* text;
        TimeOfDay time;
    };
    const Case cases[] = {
        {"00:00:00.00", {0, 0, 0, 0}},
        {"08:15:30.25", {8, 15, 30, 25}},
        {"23:59:59.99", {23, 59, 59, 99}},
    };
    for (const Case& c : cases) {
        const auto time = parse_class_code(c.text);
        // Stops the test here on a refused code, since the lines below dereference time.
        ASSERT_TRUE(time) << c.text;
        EXPECT_EQ(time->hours, c.time.hours) << c.text;
        EXPECT_EQ(time->minutes, c.time.minutes) << c.text;
        EXPECT_EQ(time->seconds, c.time.seconds) << c.text;
        EXPECT_EQ(time->hundredths, c.time.hundredths) << c.text;
        // Written back, the code is the text it was read from.
        EXPECT_EQ(format_class_code(*time), c.text);
    }
}

TEST(ClassCode, RefusesAnythingElse) {
    // Some are one past a bound, such as hour 24 or minute 60. "+8:15:30.25" and " 8:15:30.25"
    // have the right 11 characters, so a length check alone would let them through.
    for (const char* text : {"", "25:00:00.00", "24:00:00.00", "12:60:00.00", "12:00:60.00",
                             "12:00", "8:15:30.25", "08:15:30.250", "08:15:30,25", "08-15-30.25",
                             "1a:00:00.00", "+8:15:30.25", " 8:15:30.25", "třída A"})
        EXPECT_FALSE(parse_class_code(text)) << text;
}

}  // namespace
}  // namespace souradnice
