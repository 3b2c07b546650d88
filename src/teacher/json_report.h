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

// The report (its answers' right_x and right_y 0, its name checked by
// check_pupil_name), or why it is none (one line). When the name is why,
// for_pupil (if given) is set to the Czech line the pupil's page shows.
std::variant<results::PassResult, std::string> read_report(std::string_view json, std::string* for_pupil = nullptr);

}  // namespace souradnice::teacher
