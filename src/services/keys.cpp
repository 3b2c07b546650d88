#include "services/keys.h"

#include <cstdint>

namespace souradnice {
namespace {

// The extended keys a PC keyboard reports with a key text; every other scan
// code is a key the program never sees.
bool has_key_text(std::uint8_t scan) {
    if (scan == 3 || scan == 15) return true;   // Ctrl+2, Shift+Tab
    if (scan >= 16 && scan <= 25) return true;  // Alt+Q .. Alt+P
    if (scan >= 30 && scan <= 38) return true;  // Alt+A .. Alt+L
    if (scan >= 44 && scan <= 50) return true;  // Alt+Z .. Alt+M
    if (scan >= 59 && scan <= 68) return true;  // F1 .. F10
    switch (scan) {
        case 71: case 72: case 73: case 75: case 77:  // Home Up PgUp Left Right
        case 79: case 80: case 81: case 82: case 83:  // End Down PgDn Ins Del
            return true;
        default:
            break;
    }
    // Shift/Ctrl/Alt+F1..F10, Ctrl+PrtSc, the Ctrl cursor keys, Alt+digits,
    // F11/F12 and their shifted forms: one unbroken run of scan codes.
    return scan >= 84 && scan <= 140;
}

}  // namespace

std::optional<std::string> key_text(KeyEvent key) {
    switch (key.kind) {
        case KeyEvent::Kind::character:
            // 253 is "ř" in code page 852, which the keyboard cannot deliver.
            if (key.code == 253) return std::nullopt;
            return std::string(1, static_cast<char>(key.code));
        case KeyEvent::Kind::extended:
            if (!has_key_text(key.code)) return std::nullopt;
            return std::string{'\0', static_cast<char>(key.code)};
        case KeyEvent::Kind::ctrl_break:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string poll_key(Services& s) {
    s.platform.pump_keys(s.keys);
    while (auto key = s.keys.take()) {
        // Ctrl+Break does not interrupt a poll: it vanishes and the next key counts.
        if (key->kind == KeyEvent::Kind::ctrl_break) continue;
        if (auto text = key_text(*key)) return *text;
        return "";  // a key without text uses up this call; the rest wait
    }
    return "";
}

void idle(Services& s) {
    s.platform.present(s.screen);
    s.platform.wait_event(s.keys);
}

std::string to_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 32);
    }
    return upper;
}

}  // namespace souradnice
