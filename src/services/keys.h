// Key texts: what poll_key reports for the queued key events.
#pragma once

#include <functional>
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

// The one wait for a key: every wait of the program goes through one of
// these two. They sleep in the host only while nothing is queued, so a key
// left behind a dropped one is taken at once, never after the next.

// The next key with a key text, as poll_key reports it (never "").
std::string wait_key_text(Services& s);

// The next key event of any kind. asleep, if given, is called with true just
// before each sleep in the host and with false just after it (the line
// editor shows its cursor mark only then).
KeyEvent wait_key_event(Services& s, const std::function<void(bool asleep)>& asleep = {});

std::string to_upper(std::string_view text);

}  // namespace souradnice
