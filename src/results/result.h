// One checked reading pass of one pupil, as a device reports it and the
// class's storage keeps it, with the checks every report must pass before it
// is kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pass/pass.h"

namespace souradnice::results {

inline constexpr std::size_t name_limit = 40;       // characters, not bytes
inline constexpr int seconds_limit = 24 * 60 * 60;

// One row of the answer sheet: what the pupil wrote (empty when left blank)
// against the drill's own coordinates of that point (the server's, never the
// report's).
struct Answer {
    char letter = 'A';
    std::string x;
    std::string y;
    int right_x = 0;
    int right_y = 0;

    bool correct() const;  // answer_right (pass/pass.h)
};

struct PassResult {
    std::string id;          // the device's own name for this report: a resent report is kept once
    std::string device;      // the pupil's device, so two pupils of one name stay apart
    std::string name;        // as the pupil typed it, checked by checked_name
    std::string class_code;  // HH:MM:SS.CC
    int pass = 0;            // 1 for the first pass after the page was opened
    int seconds = 0;         // from the points shown to the answers asked for
    std::vector<Answer> answers;
    std::string received;    // set by the storage: local time, YYYY-MM-DD HH:MM:SS

    int score() const;
};

// The name with blanks at both ends taken off, or nullopt unless it is UTF-8
// of 1 to name_limit characters with no control or direction-changing
// characters (which would garble the teacher's table).
std::optional<std::string> checked_name(std::string_view name);

// Why the report cannot be kept (one line), or empty when it can. The name
// must already be checked.
std::string fault_of(const PassResult& result);

// The likely mistake behind each answer in turn (diagnose, pass/pass.h),
// against the pass's other points; none for a right one.
std::vector<Diagnosis> diagnoses(const PassResult& result);

// A mistake as the teacher's table and the CSV name it ("prohozené x a y").
// Empty for none.
std::string mistake_name(Mistake mistake);

// The class's summary line for a mistake made by that many pupils (1 or
// more), Czech plurals right: "1 žák prohazuje x a y", "3 žáci prohazují x
// a y", "9 žáků prohazuje x a y".
std::string pupils_making(Mistake mistake, int pupils);

// The wrong rows as one line, each with its likely mistake, e.g.
// "B 3;-2 (správně 3;2, znaménko y), E ?;? (správně -4;1, nevyplněno)".
std::string wrong_answers_text(const PassResult& result);

}  // namespace souradnice::results
