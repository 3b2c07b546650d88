// The class's results as an Excel workbook (.xlsx) that a teacher opens with
// a double click: a sheet per lesson, names as text cells (never read as
// a formula, so nothing is added to them), the time spent on a pass as a
// duration, the time it arrived as a date and time.
#pragma once

#include <string>
#include <vector>

#include "results/result.h"
#include "results/store.h"

namespace souradnice::results {

// One lesson's sheet: its class code, when it began (YYYY-MM-DD HH:MM:SS)
// and its results in the order they arrived.
struct LessonSheet {
    std::string code;
    std::string started;
    std::vector<PassResult> results;
};

// The workbook's bytes: a sheet per lesson, in the order given, each with a
// header row and its results. StoreError (one line) when the workbook
// cannot be written.
std::string results_xlsx(const std::vector<LessonSheet>& lessons);

// A lesson's sheet name, its day and code ("25.12.2026 08.15.30.25"): Excel
// allows no ':' in one.
std::string sheet_name(const std::string& code, const std::string& started);

}  // namespace souradnice::results
