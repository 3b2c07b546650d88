// A reading pass as the whole classroom knows it, below everything that uses
// one: the class code that fixes its points, its shape (ten points on the
// plane's whole coordinates) and the marking of a pupil's written answers
// against its points, and the likely mistake behind a wrong one. The drill, the worksheets, the class's results, the
// server and the page all read these from here.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace souradnice {

// Class codes: a time of day written HH:MM:SS.CC. Given to a host in place of
// its clock, it fixes the seed of every reading pass, so everyone who starts
// with the same code sees the same points in the same order.

// "08:15:30.25" → {8, 15, 30, 25}; nullopt unless the text has exactly that
// shape, two digits each, hours to 23, minutes and seconds to 59.
std::optional<TimeOfDay> parse_class_code(std::string_view text);

// The code written back as HH:MM:SS.CC.
std::string format_class_code(const TimeOfDay& time);

namespace pass_shape {
// A pass's points, lettered from A; every point has whole coordinates on the
// plane, x in x_min..x_max and y in y_min..y_max (the ranges plotting takes).
inline constexpr int points = 10;
inline constexpr int x_min = -11;
inline constexpr int x_max = 11;
inline constexpr int y_min = -8;
inline constexpr int y_max = 8;
// The most passes one worksheet prints, in the tool and in the browser.
inline constexpr int max_passes = 50;
}  // namespace pass_shape

// A written coordinate the answer sheet takes: empty (left blank), or an
// optional minus and one or two digits.
bool valid_written(std::string_view text);

// The value of a written coordinate; nullopt when it is blank or not valid.
std::optional<int> written_value(std::string_view text);

// The pupil's answer for a point is right when both written coordinates are
// the point's; a blank one never is.
bool answer_right(std::string_view written_x, std::string_view written_y, int x, int y);

// A point of a pass; the pass's points are lettered from A in order.
struct PassPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PassPoint&) const = default;
};

// What a wrong answer most likely shows, checked in this order, the first
// that fits (x, y the point's own coordinates; wx, wy the written ones):
//   blank        a coordinate left blank (or not a number the sheet takes)
//   swapped      wx = y and wy = x, where x != y
//   sign_x       wx = -x and wy = y, where x != 0
//   sign_y       wx = x and wy = -y, where y != 0
//   signs        wx = -x and wy = -y, where x != 0 and y != 0
//   other_point  (wx, wy) is another point of the same pass: its letter
//                read for this one, or the answer written on another row
//   one_step     one coordinate right, the other one off by one
//   other        none of these
// Swapped and signs can both fit (x = -y); swapped comes first, the
// commoner slip. A right answer is none.
enum class Mistake { none, blank, swapped, sign_x, sign_y, signs, other_point, one_step, other };

struct Diagnosis {
    Mistake mistake = Mistake::none;
    int point = -1;  // for other_point: the index of the point written
};

// The answer written for points[at] of a pass.
Diagnosis diagnose(std::string_view written_x, std::string_view written_y, std::span<const PassPoint> points,
                   std::size_t at);

}  // namespace souradnice
