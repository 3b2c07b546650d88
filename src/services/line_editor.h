// Entries read through the line editor (LineEditor, line_editor.cpp): its
// keys, its echo and the reading of the entry as a number.
#pragma once

#include "services/context.h"

namespace souradnice {

// "? ", an edited entry, and again until the entry reads as a number; only
// then is variable written. Returns how many entries were refused first, so
// that a caller can tidy up after the messages.
int input_number(Services& s, float& variable);

}  // namespace souradnice
