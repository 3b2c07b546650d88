#include "services/keys.h"

#include <cstdint>

#include "core/scan_codes.h"

namespace souradnice {
namespace {

// The extended keys a PC keyboard reports with a key text; every other scan
// code is a key the program never sees.
bool has_key_text(std::uint8_t code) {
    using namespace scan;
    if (code == ctrl_2 || code == shift_tab) return true;
    if (code >= alt_letter['Q' - 'A'] && code <= alt_letter['P' - 'A']) return true;  // Alt+Q .. Alt+P
    if (code >= alt_letter['A' - 'A'] && code <= alt_letter['L' - 'A']) return true;  // Alt+A .. Alt+L
    if (code >= alt_letter['Z' - 'A'] && code <= alt_letter['M' - 'A']) return true;  // Alt+Z .. Alt+M
    if (code >= f1 && code <= f10) return true;
    switch (code) {
        case home: case up: case page_up: case left: case right:
        case end: case down: case page_down: case ins: case del:
            return true;
        default:
            break;
    }
    // Shift/Ctrl/Alt+F1..F10, Ctrl+PrtSc, the Ctrl cursor keys, Alt+digits,
    // F11/F12 and their shifted forms: one unbroken run of scan codes.
    return code >= shift_f1 && code <= alt_f12;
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

std::string wait_key_text(Services& s) {
    for (;;) {
        std::string text = poll_key(s);
        if (!text.empty()) return text;
        if (s.keys.empty()) idle(s);
    }
}

KeyEvent wait_key_event(Services& s, const std::function<void(bool asleep)>& asleep) {
    for (;;) {
        s.platform.pump_keys(s.keys);
        if (auto key = s.keys.take()) return *key;
        if (asleep) asleep(true);
        idle(s);
        if (asleep) asleep(false);
    }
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
