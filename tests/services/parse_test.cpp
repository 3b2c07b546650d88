#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "services/parse.h"

namespace souradnice {
namespace {

using Kind = ParseResult::Kind;

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::value: return "value";
        case Kind::invalid: return "invalid";
        case Kind::overflow: return "overflow";
        case Kind::type_error: return "type error";
    }
    return "?";
}

struct Case {
    std::string entry;
    Kind kind;
    float value = 0;
};

void expect_parses(const Case& c) {
    const ParseResult r = parse_number(c.entry);
    EXPECT_EQ(kind_name(r.kind), std::string(kind_name(c.kind))) << "entry «" << c.entry << "»";
    if (c.kind == Kind::value && r.kind == Kind::value) {
        EXPECT_EQ(r.value, c.value) << "entry «" << c.entry << "»";
        EXPECT_FALSE(std::signbit(r.value) && r.value == 0) << "-0 from «" << c.entry << "»";
    }
}

TEST(ParseNumber, DecimalNumbers) {
    const Case cases[] = {
        {"", Kind::value, 0},
        {"   ", Kind::value, 0},
        {"  7  ", Kind::value, 7},
        {"+7", Kind::value, 7},
        {"007", Kind::value, 7},
        {"7.", Kind::value, 7},
        {".5", Kind::value, 0.5f},
        {"-.5", Kind::value, -0.5f},
        {"1 0", Kind::value, 10},
        {"- 3", Kind::value, -3},
        {"1 E 2", Kind::value, 100},
        {"1E2", Kind::value, 100},
        {"1e2", Kind::value, 100},
        {"1D2", Kind::value, 100},
        {"1d+2", Kind::value, 100},
        {"1E", Kind::value, 1},
        {"1E-", Kind::value, 1},
        {"1E-2", Kind::value, 0.01f},
        {"1E - 2", Kind::value, 0.01f},
        {"2.5", Kind::value, 2.5f},
        {"0.33333333", Kind::value, 0.33333333f},
        {"-11", Kind::value, -11},
        {"0.000123456789", Kind::value, 0.000123456789f},
        {"+", Kind::value, 0},
        {"-", Kind::value, 0},
        {".", Kind::value, 0},
        {"-0", Kind::value, 0},
        {"0.0", Kind::value, 0},
        {"-0E5", Kind::value, 0},
        {"1E-50", Kind::value, 0},
        {"-1E-50", Kind::value, 0},
        // The smallest subnormal single is no error.
        {"1.4E-45", Kind::value, std::numeric_limits<float>::denorm_min()},
        {"3.4028234E38", Kind::value, std::numeric_limits<float>::max()},
        {"-3.4028234E38", Kind::value, -std::numeric_limits<float>::max()},
        // Leading zeros after the point count for the scale, not the digits.
        {"0.000000000000000000000000000000000000000000000000001E50", Kind::value, 0.1f},
    };
    for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, AnythingLeftOverIsInvalid) {
    const Case cases[] = {
        {"2,5", Kind::invalid},  {"2.5.1", Kind::invalid}, {"5x", Kind::invalid},
        {"x", Kind::invalid},    {"1 2,3", Kind::invalid}, {"--5", Kind::invalid},
        {"5 6.7.", Kind::invalid}, {"1E2.5", Kind::invalid}, {std::string("5\0", 2), Kind::invalid},
        {"5%%", Kind::invalid},
    };
    for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, HexadecimalAndOctal) {
    const Case cases[] = {
        {"&H1F", Kind::value, 31},
        {"&h1f", Kind::value, 31},
        {"  &H1F  ", Kind::value, 31},
        {"&O17", Kind::value, 15},
        {"&o17", Kind::value, 15},
        {"&17", Kind::value, 15},
        {"&HFFFF", Kind::value, -1},
        {"&H8000", Kind::value, -32768},
        {"&H7FFF", Kind::value, 32767},
        {"&H10000", Kind::value, 65536},
        {"&HFFFFFFFF", Kind::value, -1},
        {"&H80000000", Kind::value, -2147483648.0f},
        {"&H000000000001", Kind::value, 1},
        {"&H-10", Kind::value, -16},
        {"&H+10", Kind::value, 16},
        {"&-10", Kind::value, -8},
        // The sign works in the width the digits are read in.
        {"&H-FFFF", Kind::value, 1},
        {"&H-8000", Kind::value, -32768},
        {"&H", Kind::value, 0},
        {"&", Kind::value, 0},
        {"&H-", Kind::value, 0},
        {"&H 1F", Kind::invalid},
        {"&O8", Kind::invalid},
        {"&8", Kind::invalid},
        {"&H1G", Kind::invalid},
        {"&H1.5", Kind::invalid},
        // More than 32 bits of digits is refused.
        {"&H100000000", Kind::invalid},
        {"&O40000000000", Kind::invalid},
        {"&O37777777777", Kind::value, -1},
        // Past 16 bits the sign applies in 32 bits.
        {"&H-10000", Kind::value, -65536},
        {"&H-7FFFFFFF", Kind::value, -2147483647.0f},
        {"&H-80000000", Kind::value, -2147483648.0f},
        {"&H-FFFFFFFF", Kind::value, 1},
        {"&O-200000", Kind::value, -65536},
        {"&-200000", Kind::value, -65536},
    };
    for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, TypeMarks) {
    const Case cases[] = {
        {"5%", Kind::value, 5},
        {"5#", Kind::value, 5},
        {"5!", Kind::value, 5},
        {"5&", Kind::value, 5},
        {"5 % ", Kind::value, 5},
        {"-32768%", Kind::value, -32768},
        {"32767%", Kind::value, 32767},
        {"0000032767%", Kind::value, 32767},
        {"32768%", Kind::type_error},
        {"-32769%", Kind::type_error},
        {"5.5%", Kind::type_error},
        {"5.%", Kind::type_error},
        {"70000%", Kind::type_error},
        {"1E2%", Kind::type_error},
        {"2147483647&", Kind::value, 2147483647.0f},
        {"-2147483648&", Kind::value, -2147483648.0f},
        {"2147483648&", Kind::type_error},
        {"99999999999999999999&", Kind::type_error},
        {"1.5&", Kind::type_error},
        {"1E3&", Kind::type_error},
        {"2.5#", Kind::value, 2.5f},
        {"&HFFFF%", Kind::value, -1},
        {"&H10000%", Kind::type_error},
        {"&HFFFFFFFF&", Kind::value, -1},
        {"&H10#", Kind::value, 16},
        // The range tests see every digit of ten- and eleven-digit numbers.
        {"1000000000&", Kind::value, 1e9f},
        {"-1000000000&", Kind::value, -1e9f},
        {"9999999999&", Kind::type_error},
        {"-9999999999&", Kind::type_error},
        {"10000000000&", Kind::type_error},
        {"00000000002147483647&", Kind::value, 2147483647.0f},
        {"000000000001%", Kind::value, 1},
        {"-5%", Kind::value, -5},
    };
    for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, OverflowAndWhichRefusalComesFirst) {
    const Case cases[] = {
        {"1E39", Kind::overflow},
        {"1E400", Kind::overflow},
        {"-1E39", Kind::overflow},
        {"1D308", Kind::overflow},
        // Past the range of a double, not only of a single.
        {"1E309", Kind::overflow},
        {"-1D309", Kind::overflow},
        {"1.8E308", Kind::overflow},
        {"1E-330", Kind::value, 0},
        {"-1E-330", Kind::value, 0},
        {"3.4028236E38", Kind::overflow},
        // Just below 2^128 - 2^103 the single is still finite.
        {"3.40282356E38", Kind::value, std::numeric_limits<float>::max()},
        {"340282356779733661637539395458142568448", Kind::overflow},  // exactly 2^128 - 2^103
        // One below it rounds to it as a double first: still an overflow.
        {"340282356779733661637539395458142568447", Kind::overflow},
        {"340282356779733623858607532500980858880", Kind::value, std::numeric_limits<float>::max()},
        {"1E39#", Kind::overflow},
        // A type mark is judged before the size, the size before leftovers.
        {"1E39%", Kind::type_error},
        {"1E39&", Kind::type_error},
        {"1E39x", Kind::overflow},
        {"1E39%x", Kind::type_error},
        {"5.5%x", Kind::type_error},
        {"1E39,", Kind::overflow},
    };
    for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, HostileEntries) {
    const Case cases[] = {
        {"1E99999999999999999999", Kind::overflow},
        {"1E-99999999999999999999", Kind::value, 0},
        {"0E99999999999999999999", Kind::value, 0},
        {std::string(255, '9'), Kind::overflow},
        {std::string(100000, '9'), Kind::overflow},
        {"." + std::string(100000, '0') + "1E100000", Kind::value, 0.1f},
        {"1" + std::string(100000, '0') + "E-100000", Kind::value, 1},
        {std::string(300, ' ') + "7", Kind::value, 7},
        {"&H" + std::string(10000, 'F'), Kind::invalid},
        {"&H" + std::string(10000, '0') + "1", Kind::value, 1},
        {std::string(40000, '9') + "%", Kind::type_error},
    };
    for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, CorrectlyRoundedThroughDouble) {
    // 1 + 2^-24 + 2^-60: the exact value is above the halfway point between
    // two singles, but its double is exactly halfway and goes to even. Two
    // roundings give 1; one rounding would give the next single up.
    EXPECT_EQ(parse_number("1.000000059604644776253658965").value, 1.0f);
    // A value far enough above the halfway point to survive in the double.
    EXPECT_EQ(parse_number("1.0000000596046451").value, std::nextafter(1.0f, 2.0f));
}

TEST(ParseNumber, DigitsFarPastTheFirstStillDecideATie) {
    // 1 + 2^-24 + 2^-53 lies halfway between two doubles; the even one is
    // halfway between two singles and goes to 1. Anything non-zero further
    // on, however far, tips the double up and the single with it.
    const std::string halfway = "1.00000005960464488641292746251565404236316680908203125";
    EXPECT_EQ(parse_number(halfway).value, 1.0f);
    EXPECT_EQ(parse_number(halfway + std::string(3000, '0')).value, 1.0f);
    EXPECT_EQ(parse_number(halfway + std::string(3000, '0') + "1").value, std::nextafter(1.0f, 2.0f));
}

TEST(ParseNumber, RandomJunkNeverBreaksIt) {
    std::mt19937 generator(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string alphabet = "0123456789 +-.eEdD&hHoO%#!,xAF";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    int values = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string entry(255, '\0');
        // Half the entries of raw bytes, half of characters that numbers use.
        for (char& c : entry) c = static_cast<char>(round % 2 ? byte(generator) : alphabet[pick(generator)]);
        entry.resize(static_cast<std::size_t>(byte(generator)));
        const ParseResult r = parse_number(entry);
        if (r.kind == Kind::value) {
            ++values;
            EXPECT_TRUE(std::isfinite(r.value)) << entry;
            EXPECT_FALSE(r.value == 0 && std::signbit(r.value)) << entry;
        }
    }
    // The empty entry alone is a value, so some values always come up.
    EXPECT_GT(values, 0);
}

}  // namespace
}  // namespace souradnice
