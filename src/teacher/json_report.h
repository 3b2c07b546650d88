// A pupil's report as the page sends it (JSON), read strictly: the fields
// it must have, each of its type, nothing else. It carries what the pupil
// wrote, never a mark: the answers' points are left for the server to fill
// in from the class code and the pass's number.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "results/result.h"

namespace souradnice::teacher {

// The report (its answers' right_x and right_y 0), or why it is none (one
// line).
std::variant<results::PassResult, std::string> read_report(std::string_view json);

}  // namespace souradnice::teacher
