// Keys written as text, for replays and tests: each character is the key that
// types it (its code page 852 code), braces name the other keys ("{Enter}",
// "{Alt+F4}", "{Ctrl+Break}"), and "{{" and "}}" are the braces themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/keyboard.h"

namespace souradnice {

struct KeyScript {
    std::vector<KeyEvent> keys;
    std::string error;  // empty when the whole text was read
    bool ok() const { return error.empty(); }
};

// Reads UTF-8 text into key events. Stops at the first fault: an unknown
// name, an unclosed or stray brace, malformed UTF-8 or a character that code
// page 852 has no code for.
KeyScript parse_key_script(std::string_view utf8);

// The event of one braced name ("Enter", "Ctrl+F1", ...); nullopt if unknown.
std::optional<KeyEvent> named_key(std::string_view name);

}  // namespace souradnice
