#include "services/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "services/errors.h"
#include "services/text.h"

namespace souradnice {

namespace {

constexpr int significant_digits = 7;
constexpr int fixed_limit = 7;  // P and |E| up to this stay in fixed notation

// |v| = digits x 10^exponent, digits most significant first, no leading or
// trailing zeros. Exact: a single is m x 2^e, and 2^-k = 5^k x 10^-k, so the
// value is an integer times a power of ten.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// Little-endian decimal digits times a small factor, in place.
void multiply(std::vector<std::uint8_t>& little, unsigned factor) {
    unsigned carry = 0;
    for (auto& d : little) {
        const unsigned x = d * factor + carry;
        d = static_cast<std::uint8_t>(x % 10);
        carry = x / 10;
    }
    for (; carry > 0; carry /= 10) little.push_back(static_cast<std::uint8_t>(carry % 10));
}

// v finite and not zero.
Decimal exact_decimal(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);  // no std::bit_cast in every toolchain
    const int biased = static_cast<int>((bits >> 23) & 0xFFu);
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    int binary_exponent = -149;  // subnormals: m x 2^-149
    if (biased != 0) {
        mantissa |= 0x800000u;
        binary_exponent = biased - 150;
    }

    // m x 2^e is (m / 2) x 2^(e + 1) while m is even: fewer doublings and
    // halvings below (an integer such as 5 takes none).
    while ((mantissa & 1u) == 0) {
        mantissa >>= 1;
        ++binary_exponent;
    }

    std::vector<std::uint8_t> little;
    little.reserve(112);  // the most digits: an odd m below 2^24 times 5^149
    for (std::uint32_t m = mantissa; m > 0; m /= 10) little.push_back(static_cast<std::uint8_t>(m % 10));
    Decimal d;
    if (binary_exponent >= 0) {
        for (int i = 0; i < binary_exponent; ++i) multiply(little, 2);
    } else {
        for (int i = 0; i < -binary_exponent; ++i) multiply(little, 5);
        d.exponent = binary_exponent;
    }

    std::size_t first = 0;
    while (little[first] == 0) ++first;  // the value is not zero, so a digit is found
    d.exponent += static_cast<int>(first);
    for (std::size_t i = little.size(); i > first; --i) d.digits.push_back(static_cast<char>('0' + little[i - 1]));
    return d;
}

// Cut to 7 significant digits; the first dropped digit decides, 5 and up
// rounding away from zero (not to even: 1234567.5 gives 1234568).
void round_to_significant(Decimal& d) {
    const int n = static_cast<int>(d.digits.size());
    if (n > significant_digits) {
        const bool up = d.digits[significant_digits] >= '5';
        d.exponent += n - significant_digits;
        d.digits.resize(significant_digits);
        if (up) {
            int i = significant_digits - 1;
            while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++d.digits[static_cast<std::size_t>(i)];
            } else {
                // 9999999|5 -> 10000000: one digit, one power of ten more.
                d.digits.assign(1, '1');
                d.exponent += significant_digits;
            }
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
}

std::string fixed_notation(const Decimal& d, int p) {
    const int n = static_cast<int>(d.digits.size());
    if (p >= n) return d.digits + std::string(static_cast<std::size_t>(p - n), '0');
    if (p > 0) return d.digits.substr(0, static_cast<std::size_t>(p)) + "." + d.digits.substr(static_cast<std::size_t>(p));
    // No "0" before the point: 0.5 is ".5".
    std::string text = ".";
    text.append(static_cast<std::size_t>(-p), '0');
    return text + d.digits;
}

std::string exponent_notation(const Decimal& d) {
    std::string text(1, d.digits[0]);
    if (d.digits.size() > 1) {
        text += '.';
        text.append(d.digits, 1);
    }
    const int e = d.exponent + static_cast<int>(d.digits.size()) - 1;
    const int magnitude = e < 0 ? -e : e;  // at most 45 for a single
    text += e < 0 ? "E-" : "E+";
    text += static_cast<char>('0' + magnitude / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

}  // namespace

std::string number_to_text(float value) {
    // The drill never makes these; a text that says what they are beats a
    // made-up number.
    if (std::isnan(value)) return " NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : " INF";
    // -0 shows like 0.
    if (value == 0) return " 0";

    const std::string sign = value < 0 ? "-" : " ";
    Decimal d = exact_decimal(value);
    round_to_significant(d);
    const int p = d.exponent + static_cast<int>(d.digits.size());
    const bool exponent_form = d.exponent > fixed_limit || d.exponent < -fixed_limit || p > fixed_limit;
    return sign + (exponent_form ? exponent_notation(d) : fixed_notation(d, p));
}

void print_number(Services& s, float value) {
    // print_text keeps the whole form on one row, as a number must be.
    print_text(s, number_to_text(value) + " ", Then::end_line);
}

float floor_int(float value) { return std::floor(value); }

double floor_int(double value) { return std::floor(value); }

std::int16_t round_int(double value) {
    if (!std::isfinite(value)) raise_runtime_error(overflow, "round_int");
    // IEEE remainder picks the nearest integer with halves to the even one,
    // whatever the current rounding mode; the subtraction is exact.
    const double nearest = value - std::remainder(value, 1.0);
    if (nearest < -32768.0 || nearest > 32767.0) raise_runtime_error(overflow, "round_int");
    return static_cast<std::int16_t>(nearest);
}

}  // namespace souradnice
