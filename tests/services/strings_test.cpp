/*
 * Checks joining and cutting of strings, including the arguments that both refuse with
 * illegal_function_call. The expected labels also depend on number_to_text, which puts a blank or
 * a minus before the digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "services/errors.h"
#include "services/numbers.h"
#include "services/strings.h"

namespace souradnice {
namespace {

TEST(Strings, LabelsAreBuiltFromPieces) {
    EXPECT_EQ(concat(concat(concat(concat("[", number_to_text(3)), ";"), number_to_text(-5)), "]"),
              "[ 3;-5]");
    EXPECT_EQ(concat(concat(concat(concat("[", number_to_text(0)), ";"), number_to_text(-0.0f)), "]"),
              "[ 0; 0]");
    // Byte 0 is an ordinary character.
    EXPECT_EQ(concat(std::string("a\0", 2), "b"), std::string("a\0b", 3));
}

TEST(Strings, ConcatenationUpToTheLongestString) {
    const std::string half(max_string_length / 2, 'x');
    // Subtracting half from the limit reaches it exactly even when the limit is odd; one byte more
    // must throw.
    EXPECT_EQ(concat(half, std::string(max_string_length - half.size(), 'y')).size(), max_string_length);
    try {
        concat(half, std::string(max_string_length - half.size() + 1, 'y'));
        FAIL() << "a string longer than the limit was made";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.message, illegal_function_call);
    }
}

struct SubstringCase {
    const char* s;
    std::int16_t start;
    std::int16_t length;
    const char* result;
};

TEST(Strings, Substring) {
    // Start counts from 1. Reading past the end is no error: the length is cut to what is left,
    // and a start behind the last byte gives an empty string. In the last case start plus length
    // is 65534, beyond sixteen bits.
    const SubstringCase cases[] = {
        {"AB", 3, 1, ""},
        {"AB", 2, 5, "B"},
        {"AB", 1, 0, ""},
        {"AB", 1, 2, "AB"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, 1, "J"},
        {"", 1, 1, ""},
        {"AB", 32767, 32767, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substring(c.s, c.start, c.length), c.result) << c.s << " " << c.start << " " << c.length;
}

TEST(Strings, SubstringRefusesAStartBelowOneAndANegativeLength) {
    // One argument is bad in each pair, so neither check can hide the other.
    const std::pair<std::int16_t, std::int16_t> refused[] = {{0, 1}, {-32768, 1}, {1, -1}};
    for (const auto& [start, length] : refused) {
        try {
            substring("AB", start, length);
            ADD_FAILURE() << "accepted start " << start << " length " << length;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.message, illegal_function_call);
        }
    }
}

}  // namespace
}  // namespace souradnice
