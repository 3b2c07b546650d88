#include "pass/pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    for (const char* text : {"", "25:00:00.00", "24:00:00.00", "12:60:00.00", "12:00:60.00",
                             "12:00", "8:15:30.25", "08:15:30.250", "08:15:30,25", "08-15-30.25",
                             "1a:00:00.00", "+8:15:30.25", " 8:15:30.25", "třída A"})
        EXPECT_FALSE(parse_class_code(text)) << text;
}

// Every field from 00 to 99 in a code whose other fields are fine: taken up
// to its bound (hours 23, minutes and seconds 59, hundredths 99) and read as
// that number, refused above it.
TEST(ClassCode, EachFieldIsTakenUpToItsBoundAndNoFurther) {
    const struct {
        int at;  // where its two digits start in "08:15:30.25"
        int bound;
        int TimeOfDay::*field;
    } fields[] = {
        {0, 23, &TimeOfDay::hours},
        {3, 59, &TimeOfDay::minutes},
        {6, 59, &TimeOfDay::seconds},
        {9, 99, &TimeOfDay::hundredths},
    };
    for (const auto& f : fields)
        for (int n = 0; n <= 99; ++n) {
            std::string text = "08:15:30.25";
            text[static_cast<std::size_t>(f.at)] = static_cast<char>('0' + n / 10);
            text[static_cast<std::size_t>(f.at) + 1] = static_cast<char>('0' + n % 10);
            const auto time = parse_class_code(text);
            ASSERT_EQ(time.has_value(), n <= f.bound) << text;
            if (time) {
                EXPECT_EQ((*time).*f.field, n) << text;
            }
        }
}

// Every way a typed code can be one slip off its form: each character
// replaced by one that does not belong there, dropped, doubled or joined by
// another; the code cut short; blanks, a line break or a NUL around it.
TEST(ClassCode, RefusesEveryMalformedForm) {
    const std::string good = "08:15:30.25";
    ASSERT_TRUE(parse_class_code(good));
    std::vector<std::string> malformed;
    for (std::size_t i = 0; i < good.size(); ++i) {
        const bool digit = good[i] >= '0' && good[i] <= '9';
        // A character from either side of the digits in ASCII, signs,
        // blanks, the other separators, a letter, a control character and a
        // byte of a UTF-8 letter.
        for (const char other : std::string("/:;.,-+ \tOo\x7f\xc3")) {
            if (other == good[i]) continue;
            std::string text = good;
            text[i] = other;
            malformed.push_back(text);
        }
        // A separator where a digit stands.
        if (!digit) {
            std::string text = good;
            text[i] = '0';
            malformed.push_back(text);
        }
        malformed.push_back(good.substr(0, i) + good.substr(i + 1));        // dropped
        malformed.push_back(good.substr(0, i + 1) + good.substr(i));        // doubled
        malformed.push_back(good.substr(0, i) + "0" + good.substr(i));      // a digit more
        malformed.push_back(good.substr(0, i));                            // cut short
    }
    for (const std::string& around : std::vector<std::string>{" ", "\t", "\n", "\r\n", std::string(1, '\0')}) {
        malformed.push_back(around + good);
        malformed.push_back(good + around);
    }
    malformed.push_back("٠٨:١٥:٣٠.٢٥");   // Arabic-Indic digits
    malformed.push_back("０８:１５:３０.２５");  // full-width digits
    malformed.push_back("8:15:30.25 ");
    malformed.push_back("08:15:30.2");
    malformed.push_back("08.15.30.25");
    malformed.push_back("08:15:30:25");
    for (const std::string& text : malformed)
        EXPECT_FALSE(parse_class_code(text)) << "«" << text << "» (" << text.size() << " bytes)";
}

}  // namespace
}  // namespace souradnice
