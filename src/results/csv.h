// The class's results as a CSV file that Czech Excel opens as it is: UTF-8
// with a byte order mark (else Excel reads the names as Windows-1250),
// semicolons (the Czech list separator), CRLF line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "results/result.h"

namespace souradnice::results {

// One field: quoted when it holds a semicolon, quote or line break, and a
// text that a spreadsheet would take for a formula (=, +, -, @, tab, CR at
// its start) is kept as text by a leading apostrophe.
std::string csv_field(std::string_view text);

// A header row and one row per result, in the order given.
std::string results_csv(const std::vector<PassResult>& results);

}  // namespace souradnice::results
