/*
 * Checks how an array of singles is created in an ArrayVariable, how its elements are read and
 * written by index, and which runtime errors refuse a bad call. The tests start from an empty
 * variable and fill it with create_array, since a second creation in the same variable is itself
 * an error. Failing calls go through error_of, which turns the exception into its message for
 * comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "services/arrays.h"
#include "services/errors.h"

namespace souradnice {
namespace {

// The message of the run-time error that action raises, or "" for none.
template <class F>
std::string error_of(F action) {
    // Only a RuntimeError is turned into text; an exception of another type passes through and
    // fails the test.
    try {
        action();
    } catch (const RuntimeError& e) {
        return e.message;
    }
    return "";
}

TEST(CreateArray, NewArrayIsZeroInEveryElement) {
    ArrayVariable a;
    // Both bounds belong to the array: 0 to 10 is 11 elements.
    create_array(a, 0, 10);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->lower(), 0);
    EXPECT_EQ(a->upper(), 10);
    for (std::int16_t i = 0; i <= 10; ++i) EXPECT_EQ((*a)[i], 0.0f) << i;
    // Elements are separate: writing one leaves its neighbours alone.
    (*a)[3] = 2.5f;
    (*a)[10] = -7.0f;
    EXPECT_EQ((*a)[2], 0.0f);
    EXPECT_EQ((*a)[3], 2.5f);
    EXPECT_EQ((*a)[4], 0.0f);
    EXPECT_EQ((*a)[10], -7.0f);
}

TEST(CreateArray, NegativeLowerBound) {
    ArrayVariable a;
    create_array(a, -5, -3);
    (*a)[-5] = 1.0f;
    (*a)[-3] = 3.0f;
    EXPECT_EQ((*a)[-5], 1.0f);
    EXPECT_EQ((*a)[-4], 0.0f);
    EXPECT_EQ((*a)[-3], 3.0f);
}

TEST(CreateArray, BoundsAndSize) {
    struct Case {
        std::int16_t lower, upper;
        std::string_view error;
    };
    // The limit is on the count, upper - lower + 1, and not on the bounds: -8192..8191 is 16384
    // elements and passes, one more fails. Cut to 16 bits, 32767 - -32768 = 65535 would read as
    // -1, and the reverse, -65535, as 1, which would pass for a small valid array.
    const Case cases[] = {
        {0, -1, subscript_out_of_range},
        {-100, -200, subscript_out_of_range},
        {5, 5, ""},
        {0, 16383, ""},  // 16384 singles, 65536 bytes
        {-8192, 8191, ""},
        {0, 16384, subscript_out_of_range},
        {-8192, 8192, subscript_out_of_range},
        // upper - lower does not fit in 16 bits either way.
        {-32768, 32767, subscript_out_of_range},
        {32767, -32768, subscript_out_of_range},
    };
    for (const Case& c : cases) {
        ArrayVariable a;
        EXPECT_EQ(error_of([&] { create_array(a, c.lower, c.upper); }), c.error)
            << c.lower << ".." << c.upper;
        // A refused creation leaves the variable empty.
        EXPECT_EQ(a.has_value(), c.error.empty()) << c.lower << ".." << c.upper;
    }
}

TEST(CreateArray, SecondCreationIsDuplicateDefinition) {
    ArrayVariable a;
    create_array(a, 0, 10);
    (*a)[1] = 4.0f;
    EXPECT_EQ(error_of([&] { create_array(a, 0, 10); }), duplicate_definition);
    // The existing array is untouched.
    EXPECT_EQ((*a)[1], 4.0f);
    // Checked before the bounds.
    EXPECT_EQ(error_of([&] { create_array(a, 0, -1); }), duplicate_definition);
}

TEST(SingleArray, AccessOutsideTheBoundsIsSubscriptOutOfRange) {
    ArrayVariable a;
    create_array(a, 1, 10);
    // Reading through a const reference checks the const index operator as well as the writing
    // one.
    const SingleArray& view = *a;
    for (std::int16_t i : {std::int16_t{0}, std::int16_t{11}, std::int16_t{-32768}, std::int16_t{32767}}) {
        EXPECT_EQ(error_of([&] { (*a)[i] = 1.0f; }), subscript_out_of_range) << i;
        EXPECT_EQ(error_of([&] { (void)view[i]; }), subscript_out_of_range) << i;
    }
    // The refused writes changed none of the ten elements.
    for (std::int16_t i = 1; i <= 10; ++i) EXPECT_EQ(view[i], 0.0f);
}

}  // namespace
}  // namespace souradnice
