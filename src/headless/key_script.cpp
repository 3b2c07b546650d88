/*
 * Turns a script text into key events in one pass from left to right. The text is decoded to code
 * points first, so one position is one character whatever its length in UTF-8. Each position is
 * tried as a doubled brace, a stray closing brace, a braced name and last as a plain character. A
 * braced name goes through named_key, which looks in the fixed table, then among the function
 * keys, then among the letter and digit combinations. After a fault the keys read before it stay
 * in the result beside the error.
 */
#include "headless/key_script.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/cp852.h"
#include "core/scan_codes.h"

namespace souradnice {

namespace {

using K = KeyEvent;

struct Named {
    std::string_view name;
    KeyEvent key;
};

// Keys with a fixed name. Scan codes are those of the PC keyboard; the
// combinations with no key text still get events so that the program can
// drop them as a real keyboard would make it.
using namespace scan;
namespace ctl = control;
constexpr std::array fixed_keys{
    Named{"Enter", K::character(ctl::enter)},
    Named{"Esc", K::character(ctl::escape)},
    Named{"Backspace", K::character(ctl::backspace)},
    Named{"Tab", K::character(ctl::tab)},
    Named{"Shift+Tab", K::extended(shift_tab)},
    Named{"Up", K::extended(up)},
    Named{"Down", K::extended(down)},
    Named{"Left", K::extended(left)},
    Named{"Right", K::extended(right)},
    Named{"Home", K::extended(home)},
    Named{"End", K::extended(end)},
    Named{"PgUp", K::extended(page_up)},
    Named{"PgDn", K::extended(page_down)},
    Named{"Ins", K::extended(ins)},
    Named{"Del", K::extended(del)},
    Named{"Alt+-", K::extended(alt_minus)},
    Named{"Alt+=", K::extended(alt_equals)},
    Named{"Ctrl+Left", K::extended(ctrl_left)},
    Named{"Ctrl+Right", K::extended(ctrl_right)},
    Named{"Ctrl+End", K::extended(ctrl_end)},
    Named{"Ctrl+PgDn", K::extended(ctrl_page_down)},
    Named{"Ctrl+Home", K::extended(ctrl_home)},
    Named{"Ctrl+PgUp", K::extended(ctrl_page_up)},
    Named{"Ctrl+Up", K::extended(ctrl_up)},
    Named{"Ctrl+Down", K::extended(ctrl_down)},
    Named{"Ctrl+Break", K::ctrl_break()},
    Named{"Ctrl+2", K::extended(ctrl_2)},
    Named{"Ctrl+6", K::character(ctl::ctrl_6)},
    Named{"Ctrl+-", K::character(ctl::ctrl_minus)},
    Named{"Ctrl+]", K::character(ctl::ctrl_right_bracket)},
    Named{"Ctrl+\\", K::character(ctl::ctrl_backslash)},
    Named{"Ctrl+PrtSc", K::extended(ctrl_print_screen)},
    Named{"Alt+Enter", K::extended(alt_enter)},
    Named{"Alt+Backspace", K::extended(alt_backspace)},
    Named{"Alt+Esc", K::extended(alt_escape)},
    Named{"Keypad5", K::extended(keypad5)},
};

// The function keys with each shift: the prefix and the codes of F1, F11, F12.
struct FunctionRow {
    std::string_view prefix;
    std::uint8_t f1;
    std::uint8_t f11;
    std::uint8_t f12;
};
constexpr std::array function_rows{
    FunctionRow{"", f1, f11, f12},
    FunctionRow{"Shift+", shift_f1, shift_f11, shift_f12},
    FunctionRow{"Ctrl+", ctrl_f1, ctrl_f11, ctrl_f12},
    FunctionRow{"Alt+", alt_f1, alt_f11, alt_f12},
};

// Tries the rows in turn. "Alt+F12" also matches the empty prefix of the first row, but there the
// rest is seven characters long, so the search goes on; the Alt+ row leaves "F12" and n becomes
// 12.
std::optional<KeyEvent> function_key(std::string_view name) {
    for (const FunctionRow& row : function_rows) {
        if (!name.starts_with(row.prefix)) continue;
        std::string_view rest = name.substr(row.prefix.size());
        if (rest.size() < 2 || rest.size() > 3 || rest[0] != 'F') continue;
        rest.remove_prefix(1);
        // No leading zero: F0 and F05 are unknown names.
        if (rest[0] < '1' || rest[0] > '9') continue;
        int n = 0;
        for (char c : rest) {
            // No other row can match once the rest begins with F and a digit, so a bad character
            // ends the search at once.
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // With at most two digits n stays below 100; 13 to 99 match no row and end as unknown.
        if (n <= 12) return K::extended(scan::function_key(n, row.f1, row.f11, row.f12));
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> named_key(std::string_view name) {
    for (const Named& named : fixed_keys)
        if (named.name == name) return named.key;
    if (auto key = function_key(name)) return key;

    // Ctrl+A .. Ctrl+Z, Alt+A .. Alt+Z, Alt+0 .. Alt+9.
    if (name.size() == 6 && name.starts_with("Ctrl+") && name[5] >= 'A' && name[5] <= 'Z')
        return K::character(control::ctrl_letter(name[5]));
    // Alt+- and Alt+= have this length too, but the fixed table has already answered them.
    if (name.size() == 5 && name.starts_with("Alt+")) {
        const char c = name[4];
        if (c >= 'A' && c <= 'Z') return K::extended(scan::alt_letter[static_cast<std::size_t>(c - 'A')]);
        // The codes of 1 to 9 follow one another, so Alt+3 is alt_1 + 2. Zero would give an offset
        // of -1 and has a code of its own.
        if (c >= '1' && c <= '9') return K::extended(static_cast<std::uint8_t>(scan::alt_1 + (c - '1')));
        if (c == '0') return K::extended(scan::alt_0);
    }
    return std::nullopt;
}

KeyScript parse_key_script(std::string_view utf8) {
    KeyScript script;
    const std::optional<std::u32string> text = decode_utf8(utf8);
    if (!text) {
        script.error = "the keys are not valid UTF-8";
        return script;
    }
    for (std::size_t i = 0; i < text->size(); ++i) {
        const char32_t c = (*text)[i];
        // Looked at before the single braces, or "}}" would count as stray and "{{" would open a
        // name. So "{{Enter}}" types the seven characters {Enter}, while "{{{Enter}" types one
        // brace and then presses Enter.
        const bool doubled = i + 1 < text->size() && (*text)[i + 1] == c;
        if ((c == U'{' || c == U'}') && doubled) {
            script.keys.push_back(K::character(static_cast<std::uint8_t>(c)));
            ++i;
            continue;
        }
        if (c == U'}') {
            script.error = "a '}' with no '{' before it (write '}}' for the brace itself)";
            return script;
        }
        if (c == U'{') {
            // The first closing brace ends the name, doubled or not. "{}" gives an empty name,
            // which is unknown.
            const std::size_t close = text->find(U'}', i + 1);
            if (close == std::u32string::npos) {
                script.error = "a '{' that is never closed (write '{{' for the brace itself)";
                return script;
            }
            // Key names are plain ASCII; anything else is simply unknown.
            std::string name;
            // No key name holds a question mark, so a name with a replaced character cannot match
            // by accident.
            for (std::size_t j = i + 1; j < close; ++j)
                name.push_back((*text)[j] < 128 ? static_cast<char>((*text)[j]) : '?');
            const std::optional<KeyEvent> key = named_key(name);
            if (!key) {
                script.error = "unknown key name {" + name + "}";
                return script;
            }
            script.keys.push_back(*key);
            // The loop's own step then moves past the closing brace.
            i = close;
            continue;
        }
        const std::optional<std::uint8_t> code = unicode_to_cp852(c);
        if (!code) {
            // A decoded code point has at most six hex digits, so "U+10FFFF" and its end fit with
            // room to spare.
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
            script.error = std::string("character ") + hex + " has no code page 852 code";
            return script;
        }
        script.keys.push_back(K::character(*code));
    }
    return script;
}

}  // namespace souradnice
