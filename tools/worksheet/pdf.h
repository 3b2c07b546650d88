// The worksheet as an A4 PDF, drawn with cairo.
#pragma once

#include <string>
#include <vector>

#include "worksheet/reading_passes.h"

namespace souradnice::worksheet {

// A page per pass (header, the plane in inks, an empty table to fill in),
// then the answer key. Returns an error text, empty on success.
std::string write_pdf(const std::string& path, const std::string& code,
                      const std::vector<ReadingPass>& passes);

}  // namespace souradnice::worksheet
