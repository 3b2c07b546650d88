// A pupil's report as the page sends it (JSON), read strictly: the fields
// it must have, each of its type, nothing else.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "results/result.h"

namespace souradnice::teacher {

// The report, or why it is none (one line).
std::variant<results::PassResult, std::string> read_report(std::string_view json);

}  // namespace souradnice::teacher
