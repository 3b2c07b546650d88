#include "services/parse.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace souradnice {

namespace {

using Kind = ParseResult::Kind;

// The smallest magnitude that does not round to a finite single: halfway
// between the largest single and 2^128. Exact in double.
constexpr double single_overflow = 0x1.ffffffp+127;

// Enough digits to round any decimal to double correctly; past them only
// "is anything non-zero left" matters.
constexpr std::size_t kept_digits = 800;

// Beyond these decimal exponents the double is 0 or out of range whatever the
// digits are; keeps the exponent sums far from any integer limit.
constexpr std::int64_t exponent_clamp = 1'000'000'000;
constexpr int beyond_double = 400;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    void next() { ++pos_; }
    void skip_blanks() {
        while (!at_end() && text_[pos_] == ' ') ++pos_;
    }
    // Decimal numbers skip blanks wherever they stand.
    char peek_past_blanks() {
        skip_blanks();
        return peek();
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    return v < base ? v : -1;
}

ParseResult value(float v) {
    // Never -0: a negative zero or a negative value too small for a single
    // reads as plain 0.
    return {Kind::value, v == 0 ? 0.0f : v};
}

// What step 5 decides about a type mark.
enum class Mark { none, accepted, type_error };

// "&H..", "&O.." and "&..": the reader stands on the "&".
struct BaseNumber {
    bool valid = true;  // false: the digits need more than 32 bits
    bool sixteen_bits = true;
    float value = 0;
};

BaseNumber read_base_number(Reader& r) {
    r.next();  // "&"
    int base = 8;
    if (r.peek() == 'H' || r.peek() == 'h') {
        base = 16;
        r.next();
    } else if (r.peek() == 'O' || r.peek() == 'o') {
        r.next();
    }
    bool negative = false;
    if (r.peek() == '+' || r.peek() == '-') {
        negative = r.peek() == '-';
        r.next();
    }
    std::uint64_t magnitude = 0;
    BaseNumber n;
    for (int d; (d = digit_value(r.peek(), base)) >= 0; r.next()) {
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // More than 32 bits of digits is refused rather than wrapped.
        if (magnitude > 0xFFFF'FFFFu) {
            n.valid = false;
            return n;
        }
    }
    // The sign applies in the width the digits are read in, so a 16-bit
    // number stays a 16-bit number (and "&H-8000" wraps to -32768).
    if (magnitude <= 0xFFFF) {
        auto v = static_cast<std::uint16_t>(magnitude);
        if (negative) v = static_cast<std::uint16_t>(0u - v);
        n.value = static_cast<std::int16_t>(v);
    } else {
        auto v = static_cast<std::uint32_t>(magnitude);
        if (negative) v = 0u - v;
        n.sixteen_bits = false;
        n.value = static_cast<float>(static_cast<std::int32_t>(v));
    }
    return n;
}

struct DecimalNumber {
    bool negative = false;
    bool has_point = false;
    bool has_exponent = false;
    std::string integer_digits;  // without leading zeros; only for whole numbers
    std::string significant;     // mantissa digits from the first non-zero one, capped
    bool dropped_nonzero = false;
    std::int64_t point_shift = 0;  // significant x 10^point_shift is the mantissa
    std::int64_t exponent = 0;
};

DecimalNumber read_decimal(Reader& r) {
    DecimalNumber n;
    const char sign = r.peek_past_blanks();
    if (sign == '+' || sign == '-') {
        n.negative = sign == '-';
        r.next();
    }
    for (;; r.next()) {
        const char c = r.peek_past_blanks();  // '\0' at the end: not part of a number
        if (c == '.') {
            if (n.has_point) break;  // a second "." ends the number
            n.has_point = true;
            continue;
        }
        if (!is_digit(c)) break;
        if (!n.has_point && (c != '0' || !n.integer_digits.empty())) {
            // The range tests of "%" and "&" need no more than 12 (12 is too many).
            if (n.integer_digits.size() <= 11) n.integer_digits.push_back(c);
        }
        if (c == '0' && n.significant.empty()) {
            if (n.has_point) --n.point_shift;
            continue;
        }
        if (n.significant.size() < kept_digits) {
            n.significant.push_back(c);
            if (n.has_point) --n.point_shift;
        } else {
            if (c != '0') n.dropped_nonzero = true;
            if (!n.has_point) ++n.point_shift;
        }
    }

    const char e = r.peek_past_blanks();
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
        n.has_exponent = true;
        r.next();
        bool negative_exponent = false;
        const char s = r.peek_past_blanks();
        if (s == '+' || s == '-') {
            negative_exponent = s == '-';
            r.next();
        }
        for (char c; is_digit(c = r.peek_past_blanks()); r.next()) {
            if (n.exponent < exponent_clamp) n.exponent = n.exponent * 10 + (c - '0');
        }
        if (negative_exponent) n.exponent = -n.exponent;
    }
    return n;
}

// Whole numbers with digits and a sign only, in [low, high].
bool whole_in_range(const DecimalNumber& n, std::int64_t low, std::int64_t high) {
    if (n.has_point || n.has_exponent || n.integer_digits.size() > 11) return false;
    std::int64_t v = 0;
    for (char c : n.integer_digits) v = v * 10 + (c - '0');
    if (n.negative) v = -v;
    return v >= low && v <= high;
}

// Step 6 and the value: decimal to double, then to the nearest single.
ParseResult decimal_value(const DecimalNumber& n) {
    if (n.significant.empty()) return value(0);  // only zeros: 0 whatever the exponent

    // The power of ten of the first significant digit, plus one.
    const auto digits = static_cast<std::int64_t>(n.significant.size());
    const std::int64_t scale = n.exponent + n.point_shift + digits;
    if (scale > beyond_double) return {Kind::overflow, 0};
    if (scale < -beyond_double) return value(0);

    std::string text = n.significant;
    if (n.dropped_nonzero) text.push_back('1');  // stands for the rest, for rounding
    const std::int64_t power = scale - static_cast<std::int64_t>(text.size());
    text += 'e';
    text += std::to_string(power);

    // strtod, not from_chars: not every toolchain's library reads doubles with
    // from_chars. The text is digits and an exponent only, so the locale and
    // strtod's extra forms (hex, inf, blanks) never come into it.
    errno = 0;
    const double d = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) {
        // Too large for a double is an overflow; too small is 0.
        if (scale > 0) return {Kind::overflow, 0};
        return value(0);
    }
    if (d >= single_overflow) return {Kind::overflow, 0};
    const auto f = static_cast<float>(d);
    return value(n.negative ? -f : f);
}

Mark read_mark(Reader& r, bool accept_integer, bool accept_long) {
    const char c = r.peek();
    if (c == '#' || c == '!') {
        r.next();
        return Mark::accepted;
    }
    if (c == '%' || c == '&') {
        r.next();
        return (c == '%' ? accept_integer : accept_long) ? Mark::accepted : Mark::type_error;
    }
    return Mark::none;
}

}  // namespace

ParseResult parse_number(std::string_view entry) {
    Reader r(entry);
    r.skip_blanks();

    ParseResult result;
    if (r.peek() == '&') {
        const BaseNumber n = read_base_number(r);
        if (!n.valid) return {Kind::invalid, 0};
        if (read_mark(r, n.sixteen_bits, true) == Mark::type_error) return {Kind::type_error, 0};
        result = value(n.value);
    } else {
        const DecimalNumber n = read_decimal(r);
        const Mark mark = read_mark(r, whole_in_range(n, -32768, 32767),
                                    whole_in_range(n, -2147483648LL, 2147483647LL));
        if (mark == Mark::type_error) return {Kind::type_error, 0};
        result = decimal_value(n);
        if (result.kind == Kind::overflow) return result;
    }

    r.skip_blanks();
    if (!r.at_end()) return {Kind::invalid, 0};
    return result;
}

}  // namespace souradnice
