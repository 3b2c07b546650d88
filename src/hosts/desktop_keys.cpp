/*
 * Translates what a desktop window reports about its keyboard into the program's keys: scan codes
 * and USB usages into PcKey values, held keys into Modifiers, key-downs and text into events
 * through the press translator. Runs of consecutive codes are worked out by arithmetic, the other
 * codes are looked up in tables. DesktopKeys keeps state between calls, such as the first half of
 * a UTF-16 pair, so the calls must come in the order in which the window got its keys and text.
 */
#include "hosts/desktop_keys.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

namespace souradnice {
namespace {

// The n-th key after first. It checks no range and needs the PcKey values of a run to stand one
// after another: the digit runs below go ten keys on from digit1, so the key for 0 must follow the
// one for 9.
constexpr PcKey plus(PcKey first, int n) { return static_cast<PcKey>(static_cast<int>(first) + n); }

// A key's code in one of the tables below.
struct ScanKey {
    // A PC scan code or a USB usage, depending on the table. The same number means different keys
    // in each: 0x28 is the apostrophe as a plain scan code but Enter as a usage.
    unsigned scan;
    PcKey key;
};
using K = PcKey;
// Scan codes of the keys outside the runs in pc_key_from_scan_code. The
// extended flag tells the cursor block from the keypad, and the right Ctrl
// and Alt from the left ones.
constexpr ScanKey plain_scan_keys[] = {
    {0x01, K::escape}, {0x0C, K::minus}, {0x0D, K::equals}, {0x0E, K::backspace},
    {0x0F, K::tab}, {0x1A, K::left_bracket}, {0x1B, K::right_bracket}, {0x1C, K::enter},
    {0x1D, K::left_ctrl}, {0x27, K::semicolon}, {0x28, K::apostrophe}, {0x29, K::grave},
    {0x2A, K::left_shift}, {0x2B, K::backslash}, {0x33, K::comma}, {0x34, K::period},
    {0x35, K::slash}, {0x36, K::right_shift}, {0x37, K::keypad_multiply}, {0x38, K::left_alt},
    {0x39, K::space}, {0x3A, K::caps_lock}, {0x46, K::scroll_lock}, {0x47, K::keypad7},
    {0x48, K::keypad8}, {0x49, K::keypad9}, {0x4A, K::keypad_minus}, {0x4B, K::keypad4},
    {0x4C, K::keypad5}, {0x4D, K::keypad6}, {0x4E, K::keypad_plus}, {0x4F, K::keypad1},
    {0x50, K::keypad2}, {0x51, K::keypad3}, {0x52, K::keypad0}, {0x53, K::keypad_period},
    {0x56, K::intl_backslash}, {0x57, K::f11}, {0x58, K::f12},
};
constexpr ScanKey extended_scan_keys[] = {
    {0x1C, K::keypad_enter}, {0x1D, K::right_ctrl}, {0x35, K::keypad_divide},
    {0x37, K::print_screen}, {0x38, K::alt_gr}, {0x47, K::home}, {0x48, K::up},
    {0x49, K::page_up}, {0x4B, K::left}, {0x4D, K::right}, {0x4F, K::end}, {0x50, K::down},
    {0x51, K::page_down}, {0x52, K::insert}, {0x53, K::del}, {0x5B, K::left_meta},
    {0x5C, K::right_meta}, {0x5D, K::menu},
};

// USB usages of the keys outside the runs in pc_key_from_usb_usage.
constexpr ScanKey usb_keys[] = {
    {0x28, K::enter}, {0x29, K::escape}, {0x2A, K::backspace}, {0x2B, K::tab},
    {0x2C, K::space}, {0x2D, K::minus}, {0x2E, K::equals}, {0x2F, K::left_bracket},
    {0x30, K::right_bracket}, {0x31, K::backslash}, {0x32, K::backslash}, {0x33, K::semicolon},
    {0x34, K::apostrophe}, {0x35, K::grave}, {0x36, K::comma}, {0x37, K::period},
    {0x38, K::slash}, {0x39, K::caps_lock}, {0x46, K::print_screen}, {0x47, K::scroll_lock},
    {0x48, K::pause}, {0x49, K::insert}, {0x4A, K::home}, {0x4B, K::page_up},
    {0x4C, K::del}, {0x4D, K::end}, {0x4E, K::page_down}, {0x4F, K::right},
    {0x50, K::left}, {0x51, K::down}, {0x52, K::up}, {0x53, K::num_lock},
    {0x54, K::keypad_divide}, {0x55, K::keypad_multiply}, {0x56, K::keypad_minus}, {0x57, K::keypad_plus},
    {0x58, K::keypad_enter}, {0x62, K::keypad0}, {0x63, K::keypad_period}, {0x64, K::intl_backslash},
    {0x65, K::menu}, {0xE0, K::left_ctrl}, {0xE1, K::left_shift}, {0xE2, K::left_alt},
    {0xE3, K::left_meta}, {0xE4, K::right_ctrl}, {0xE5, K::right_shift}, {0xE6, K::alt_gr},
    {0xE7, K::right_meta},
};

// Appends one code point in one to four bytes, six bits in each byte after the first. U+010D takes
// two: 0x10D >> 6 is 4, which gives C4, and the low six bits give 8D. The caller must not pass
// half of a surrogate pair.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

Modifiers desktop_modifiers(const HeldKeys& held) {
    // Shift still counts beside AltGr, but a left Alt held together with it does not.
    const bool alt_gr = held.right_alt || held.mode_switch;
    return {.shift = held.shift,
            .ctrl = !alt_gr && held.ctrl,
            .alt = !alt_gr && held.left_alt,
            .num_lock = held.num_lock};
}

// With 'A' (65) as the base, 90 is 25 keys on, the letter z, and 91 is no letter.
std::optional<PcKey> layout_letter(int code, int code_of_a) {
    if (code < code_of_a || code >= code_of_a + 26) return std::nullopt;
    return plus(PcKey::a, code - code_of_a);
}

std::optional<PcKey> pc_key_from_scan_code(unsigned scan, bool extended) {
    if (!extended) {
        // The runs of the main block, left to right from their first code.
        if (scan >= 0x02 && scan <= 0x0B) return plus(K::digit1, static_cast<int>(scan - 0x02));
        // F11 and F12 lie outside this run, at 0x57 and 0x58, and come from the table.
        if (scan >= 0x3B && scan <= 0x44) return plus(K::f1, static_cast<int>(scan - 0x3B));
        // Letters follow their places on the keyboard, not the alphabet, so each row is spelled
        // out: 0x15 is 5 past 0x10, the sixth letter of its row, y.
        for (auto [first, row] : {std::pair{0x10u, "qwertyuiop"}, {0x1Eu, "asdfghjkl"}, {0x2Cu, "zxcvbnm"}}) {
            const std::string_view letters = row;
            if (scan >= first && scan < first + letters.size())
                return letter_key(letters.substr(scan - first, 1));
        }
    }
    // The two tables differ in length and so in type; the explicit span gives both branches one
    // type.
    const std::span<const ScanKey> keys =
        extended ? std::span<const ScanKey>(extended_scan_keys) : plain_scan_keys;
    for (const ScanKey& k : keys)
        if (k.scan == scan) return k.key;
    return std::nullopt;
}

// Usages number the letters by the alphabet, so one run covers them all: 0x1D is 25 past 0x04, the
// letter z. The keypad run holds only 1 to 9; its zero, 0x62, is in the table.
std::optional<PcKey> pc_key_from_usb_usage(unsigned usage) {
    // The runs, in the order of their keys.
    for (auto [first, last, key] : {std::tuple{0x04u, 0x1Du, K::a}, {0x1Eu, 0x27u, K::digit1},
                                    {0x3Au, 0x45u, K::f1}, {0x59u, 0x61u, K::keypad1}})
        if (usage >= first && usage <= last) return plus(key, static_cast<int>(usage - first));
    for (const ScanKey& k : usb_keys)
        if (k.scan == usage) return k.key;
    return std::nullopt;
}

DesktopKeyDown DesktopKeys::key_down(std::optional<PcKey> key, const HeldKeys& held, bool repeat,
                                     std::optional<PcKey> layout_letter) {
    // Tests the held keys themselves, because desktop_modifiers would hide the right Alt.
    if (key == PcKey::enter && (held.left_alt || held.right_alt)) {
        // Otherwise text that comes with this press could still reach the program as a key.
        press_.drop_text();
        return {.switch_full_screen = !repeat, .events = {}};
    }
    return {.switch_full_screen = false, .events = press_.key_down(key, desktop_modifiers(held), layout_letter)};
}

std::vector<KeyEvent> DesktopKeys::utf16_text(char16_t unit) {
    char32_t c = unit;
    if (c >= 0xD800 && c < 0xDC00) {  // the first half of a pair
        // A second first half in a row replaces the one that waits.
        high_surrogate_ = unit;
        return {};
    }
    if (c >= 0xDC00 && c < 0xE000) {
        if (!high_surrogate_) return {};
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
        // U+1F600.
        c = 0x10000 + ((static_cast<char32_t>(high_surrogate_) - 0xD800) << 10) + (c - 0xDC00);
    }
    // Also forgets a first half that an ordinary character followed, so that it cannot join a
    // later second half.
    high_surrogate_ = 0;
    std::string utf8;
    append_utf8(utf8, c);
    return press_.text(utf8);
}

}  // namespace souradnice
