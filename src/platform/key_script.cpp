/*
 * Turns a line of text such as "ab{Enter}" into the KeyEvents a keyboard would give.
 * parse_key_script decodes the UTF-8 and walks it once: plain characters go through
 * unicode_to_cp852, and a name in braces goes to named_key. That searches the table of fixed names
 * first, then asks function_key, and last works out the Ctrl and Alt combinations by arithmetic.
 * Names must match exactly, capitals included. The first mistake ends the walk with a message in
 * error, while the keys read before it stay in the script.
 */
#include "platform/key_script.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "services/cp852.h"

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
constexpr std::array fixed_keys{
    Named{"Enter", K::character(13)},       Named{"Esc", K::character(27)},
    Named{"Backspace", K::character(8)},    Named{"Tab", K::character(9)},
    Named{"Shift+Tab", K::extended(15)},    Named{"Up", K::extended(72)},
    Named{"Down", K::extended(80)},         Named{"Left", K::extended(75)},
    Named{"Right", K::extended(77)},        Named{"Home", K::extended(71)},
    Named{"End", K::extended(79)},          Named{"PgUp", K::extended(73)},
    Named{"PgDn", K::extended(81)},         Named{"Ins", K::extended(82)},
    Named{"Del", K::extended(83)},          Named{"Alt+-", K::extended(130)},
    Named{"Alt+=", K::extended(131)},       Named{"Ctrl+Left", K::extended(115)},
    Named{"Ctrl+Right", K::extended(116)},  Named{"Ctrl+End", K::extended(117)},
    Named{"Ctrl+PgDn", K::extended(118)},   Named{"Ctrl+Home", K::extended(119)},
    Named{"Ctrl+PgUp", K::extended(132)},   Named{"Ctrl+Up", K::extended(141)},
    Named{"Ctrl+Down", K::extended(145)},   Named{"Ctrl+Break", K::ctrl_break()},
    Named{"Ctrl+2", K::extended(3)},        Named{"Ctrl+6", K::character(30)},
    Named{"Ctrl+-", K::character(31)},      Named{"Ctrl+]", K::character(29)},
    Named{"Ctrl+\\", K::character(28)},     Named{"Ctrl+PrtSc", K::extended(114)},
    Named{"Alt+Enter", K::extended(28)},    Named{"Alt+Backspace", K::extended(14)},
    Named{"Alt+Esc", K::extended(1)},       Named{"Keypad5", K::extended(76)},
};

// The function keys: F1..F10 in one run of scan codes, F11 and F12 in another.
struct FunctionRow {
    std::string_view prefix;
    std::uint8_t f1;   // scan code of F1 with this prefix
    std::uint8_t f11;  // scan code of F11; F12 follows at f11 + offset
    std::uint8_t f12;
};
// F11 and F12 have columns of their own because their codes do not continue the run: plain F10 is
// 59 + 9 = 68, but F11 is 133.
constexpr std::array function_rows{
    FunctionRow{"", 59, 133, 134},
    FunctionRow{"Shift+", 84, 135, 136},
    FunctionRow{"Ctrl+", 94, 137, 138},
    FunctionRow{"Alt+", 104, 139, 140},
};

// Scan codes of the letter keys A..Z by their place on the US layout.
constexpr std::array<std::uint8_t, 26> letter_scan{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

std::optional<KeyEvent> function_key(std::string_view name) {
    for (const FunctionRow& row : function_rows) {
        if (!name.starts_with(row.prefix)) continue;
        std::string_view rest = name.substr(row.prefix.size());
        // The empty prefix of the first row fits every name, so "Shift+F3" is turned away there by
        // its length and goes on to its own row, where the rest is "F3" and the code 84 + 3 - 1 =
        // 86. "Alt+F" fails in its row too, with a rest of one letter, which leaves it for
        // named_key to read as Alt with a letter.
        if (rest.size() < 2 || rest.size() > 3 || rest[0] != 'F') continue;
        rest.remove_prefix(1);
        // A leading zero is refused, so "F0" and "F05" name no key. With two digits at most, n
        // cannot pass 99.
        if (rest[0] < '1' || rest[0] > '9') continue;
        int n = 0;
        for (char c : rest) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n <= 10) return K::extended(static_cast<std::uint8_t>(row.f1 + n - 1));
        if (n == 11) return K::extended(row.f11);
        if (n == 12) return K::extended(row.f12);
    }
    // F13 to F99 end here as well, since no row answers for a number above 12.
    return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> named_key(std::string_view name) {
    for (const Named& named : fixed_keys)
        if (named.name == name) return named.key;
    if (auto key = function_key(name)) return key;

    // Ctrl+A .. Ctrl+Z, Alt+A .. Alt+Z, Alt+0 .. Alt+9.
    if (name.size() == 6 && name.starts_with("Ctrl+") && name[5] >= 'A' && name[5] <= 'Z')
        return K::character(static_cast<std::uint8_t>(name[5] - 'A' + 1));
    if (name.size() == 5 && name.starts_with("Alt+")) {
        const char c = name[4];
        if (c >= 'A' && c <= 'Z') return K::extended(letter_scan[static_cast<std::size_t>(c - 'A')]);
        // Alt+1 .. Alt+9 are 120..128, Alt+0 follows them.
        if (c >= '1' && c <= '9') return K::extended(static_cast<std::uint8_t>(120 + (c - '1')));
        if (c == '0') return K::extended(129);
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
        // Doubled braces are settled before single ones, so "{{{Enter}}}" reads as an opening
        // brace, the Enter key and a closing brace.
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
            // The first closing brace ends the name. "{}" therefore asks named_key for an empty
            // name and is reported as unknown.
            const std::size_t close = text->find(U'}', i + 1);
            if (close == std::u32string::npos) {
                script.error = "a '{' that is never closed (write '{{' for the brace itself)";
                return script;
            }
            // Key names are plain ASCII; anything else is simply unknown.
            std::string name;
            for (std::size_t j = i + 1; j < close; ++j)
                name.push_back((*text)[j] < 128 ? static_cast<char>((*text)[j]) : '?');
            const std::optional<KeyEvent> key = named_key(name);
            if (!key) {
                script.error = "unknown key name {" + name + "}";
                return script;
            }
            script.keys.push_back(*key);
            // Stops on the closing brace; the loop's own step moves past it.
            i = close;
            continue;
        }
        const std::optional<std::uint8_t> code = unicode_to_cp852(c);
        if (!code) {
            // Room for any 32-bit value: "U+", at most eight hex digits and the NUL take 11
            // characters.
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
