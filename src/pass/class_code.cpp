/*
 * Turns a class code's text into a time of day and back; one bad field rejects the whole code.
 */
#include "pass/pass.h"

#include <cstdio>

namespace souradnice {
namespace {

// Two decimal digits, at most max; -1 otherwise.
int two_digits(std::string_view text, int max) {
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return -1;
    const int n = (text[0] - '0') * 10 + (text[1] - '0');
    return n <= max ? n : -1;
}

}  // namespace

std::optional<TimeOfDay> parse_class_code(std::string_view text) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.')
        return std::nullopt;
    // The length check keeps each substr in range. "24:00:00.00" gives hours of -1, so the test
    // below returns nullopt.
    const TimeOfDay t{
        two_digits(text.substr(0, 2), 23),
        two_digits(text.substr(3, 2), 59),
        two_digits(text.substr(6, 2), 59),
        two_digits(text.substr(9, 2), 99),
    };
    if (t.hours < 0 || t.minutes < 0 || t.seconds < 0 || t.hundredths < 0) return std::nullopt;
    return t;
}

std::string format_class_code(const TimeOfDay& time) {
    char text[16];
    // The 02 is a least width: a field of 100 would print three digits and no longer parse.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes,
                  time.seconds, time.hundredths);
    return text;
}

}  // namespace souradnice
