// Class codes for the page's scripts, read and written as the desktop's
// --clock reads them, so that no script holds a pattern of its own. In every
// module: the drill's, the print view's and the one-file page's.
#pragma once

#include <optional>

#include "platform/platform.h"

namespace souradnice {

// text[0..length), UTF-8, as a class code; a NUL in it is a character like
// any other. nullopt when it is none.
std::optional<TimeOfDay> read_class_code(const char* text, int length);

}  // namespace souradnice
