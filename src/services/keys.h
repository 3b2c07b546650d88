// Key texts: what poll_key reports for the queued key events.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/context.h"

namespace souradnice {

// The key text of a queued key: 1 byte for a character key, 0 and the scan
// code for a listed extended key, nothing for a key without a key text.
std::optional<std::string> key_text(KeyEvent key);

// Returns at once: the key text of the next key, or "" when none waits.
std::string poll_key(Services& s);

// Nothing to do until the next key event: show the Screen and sleep until the
// host has one. Callers of poll_key use it between two empty polls so a wait
// for a key does not spin.
void idle(Services& s);

std::string to_upper(std::string_view text);

}  // namespace souradnice
