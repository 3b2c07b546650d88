/*
 * Checks a reported pass and marks its answers. fault_of is the gate: it runs the token, name,
 * class code, range and answer checks in turn and returns the first failure. Marking works on the
 * pupil's text as written: Answer::correct parses it with whole, and both score and
 * wrong_answers_text build on correct, so the count and the list of wrong rows agree. Names are
 * decoded one code point at a time, so their limit counts characters rather than bytes.
 */
#include "results/result.h"

#include <charconv>
#include <cstdint>

#include "classroom/class_code.h"

namespace souradnice::results {
namespace {

bool valid_token(std::string_view text) {
    // Bytes can be counted as characters here, since the loop below accepts only ASCII.
    if (text.size() < 8 || text.size() > 64) return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<int> whole(std::string_view text) {
    // valid_written accepts an empty text as a blank answer, but a blank has no value, so it is
    // turned away separately.
    if (!valid_written(text) || text.empty()) return std::nullopt;
    int value = 0;
    const char* first = text.data() + (text[0] == '-' ? 1 : 0);
    // The result needs no check: valid_written has left one or two digits after the sign, which
    // from_chars reads in full and an int holds.
    std::from_chars(first, text.data() + text.size(), value);
    return text[0] == '-' ? -value : value;
}

// The next code point of UTF-8 text from at, or nullopt for a byte sequence
// that is no well-formed UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
    // The caller must keep at below text.size(). On success at moves past the sequence; on failure
    // it stays where it was.
    const auto b0 = static_cast<std::uint8_t>(text[at]);
    int length = 0;
    char32_t c = 0;
    if (b0 < 0x80) { length = 1; c = b0; }
    else if (b0 >= 0xC2 && b0 < 0xE0) { length = 2; c = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 < 0xF0) { length = 3; c = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 < 0xF5) { length = 4; c = b0 & 0x07; }
    else return std::nullopt;
    if (at + length > text.size()) return std::nullopt;
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(text[at + i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: C5 BE starts as 0x05 and becomes 0x05 << 6 | 0x3E
        // = 0x17E, the letter ž.
        c = c << 6 | (b & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. E0 80 80 decodes to 0,
    // below the 0x800 of three bytes, so it is refused as overlong.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    at += length;
    return c;
}

bool shown_plainly(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;      // control characters
    if (c == 0x2028 || c == 0x2029) return false;                 // line and paragraph breaks
    if ((c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || c == 0x061C)
        return false;                                             // marks and overrides of direction
    return true;
}

}  // namespace

bool valid_written(std::string_view text) {
    if (text.empty()) return true;
    // A lone "-" leaves no digits and fails the next test, while "-11" leaves two.
    const std::size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
    if (digits < 1 || digits > 2) return false;
    for (char c : text.substr(text.size() - digits))
        if (c < '0' || c > '9') return false;
    return true;
}

// Compares numbers, not text, so "03" matches 3 and "-0" matches 0. A blank gives nullopt, which
// equals no number, so a blank coordinate is wrong even where the right one is 0.
bool Answer::correct() const { return whole(x) == right_x && whole(y) == right_y; }

int PassResult::score() const {
    int right = 0;
    for (const Answer& a : answers) right += a.correct() ? 1 : 0;
    return right;
}

// Only spaces are trimmed; a tab at either end stays and is then refused as a control character.
std::optional<std::string> checked_name(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size();) {
        const auto c = next_code_point(name, at);
        if (!c || !shown_plainly(*c)) return std::nullopt;
        ++characters;
    }
    if (characters == 0 || characters > name_limit) return std::nullopt;
    return std::string(name);
}

std::string fault_of(const PassResult& r) {
    if (!valid_token(r.id)) return "the report's id is not 8 to 64 letters, digits or dashes";
    if (!valid_token(r.device)) return "the device's id is not 8 to 64 letters, digits or dashes";
    // The name must equal its own checked form, so one that still has spaces at an end is a fault
    // here.
    if (!checked_name(r.name) || *checked_name(r.name) != r.name) return "the name is not a plain name of 1 to 40 characters";
    if (!parse_class_code(r.class_code)) return "the class code is not HH:MM:SS.CC";
    if (r.pass < 1 || r.pass > pass_limit) return "the pass is not 1 to 999";
    if (r.seconds < 0 || r.seconds > seconds_limit) return "the time is not 0 to 86400 seconds";
    // Must come before the loop, which indexes answers up to rows_per_pass.
    if (r.answers.size() != rows_per_pass) return "a pass has ten answers";
    for (int i = 0; i < rows_per_pass; ++i) {
        const Answer& a = r.answers[i];
        if (a.letter != 'A' + i) return "the answers are not A to J in order";
        if (!valid_written(a.x) || !valid_written(a.y)) return "a written coordinate is not a whole number of one or two digits";
        if (a.right_x < -11 || a.right_x > 11 || a.right_y < -8 || a.right_y > 8) return "a point lies outside the plane";
    }
    return {};
}

std::string wrong_answers_text(const PassResult& r) {
    std::string text;
    const auto shown = [](const std::string& s) { return s.empty() ? std::string("?") : s; };
    for (const Answer& a : r.answers) {
        if (a.correct()) continue;
        if (!text.empty()) text += ", ";
        // A blank coordinate shows as "?", so a half-filled row reads like "E ?;1".
        text += std::string(1, a.letter) + " " + shown(a.x) + ";" + shown(a.y) + " (správně " +
                std::to_string(a.right_x) + ";" + std::to_string(a.right_y) + ")";
    }
    return text;
}

}  // namespace souradnice::results
