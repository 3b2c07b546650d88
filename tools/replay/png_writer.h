#pragma once

#include <string>

#include "core/screen.h"

namespace souradnice {

// The Screen as a 640x350 palette PNG in the display's colours. Returns an
// error text, empty on success.
std::string write_png(const std::string& path, const Screen& screen);

}  // namespace souradnice
