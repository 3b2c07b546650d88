#pragma once

#include "services/context.h"

namespace souradnice {

// "? ", an edited entry, and again until the entry reads as a number; only
// then is variable written.
void input_number(Services& s, float& variable);

}  // namespace souradnice
