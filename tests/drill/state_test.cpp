/*
 * Gives DrillState fields values other than their initial ones, then checks that reset_state puts
 * them back, so a field the reset forgets fails here.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "drill/drill.h"

namespace souradnice {
namespace {

TEST(ResetState, EveryVariableBackToInitialAndArraysCanBeMadeAgain) {
    DrillState state;
    state.choice_key = "2";
    state.title_column = 19;
    state.point_x = 3.5f;
    state.point_y = -5;
    state.pixel_x = 408;
    state.pixel_y = 245;
    state.label_column = 52;
    state.label_row = 18;
    state.point_count = 10;
    state.letters = "ABCDEFGHIJ";
    // Both bounds belong to the array: 0 to 10 gives eleven elements, which is why the loop at the
    // end runs to i <= 10.
    create_array(state.points_x, 0, 10);
    create_array(state.points_y, 0, 10);
    (*state.points_x)[4] = 9.0f;
    state.point_index = 11;
    state.waiting = {Place::repeat, {24, 1}};

    reset_state(state);
    EXPECT_TRUE(state.choice_key.empty());
    EXPECT_EQ(state.title_column, 0.0f);
    EXPECT_EQ(state.point_x, 0.0f);
    EXPECT_EQ(state.point_y, 0.0f);
    EXPECT_EQ(state.pixel_x, 0.0f);
    EXPECT_EQ(state.pixel_y, 0.0f);
    EXPECT_EQ(state.label_column, 0);
    EXPECT_EQ(state.label_row, 0);
    EXPECT_EQ(state.point_count, 0.0f);
    EXPECT_TRUE(state.letters.empty());
    // A reset array does not exist at all, which is more than holding zeros: the next pass must
    // call create_array before it reads an element.
    EXPECT_FALSE(state.points_x.has_value());
    EXPECT_FALSE(state.points_y.has_value());
    EXPECT_EQ(state.point_index, 0.0f);
    EXPECT_EQ(state.waiting.place, Place::start);

    // The next pass creates its arrays again, filled with zeros.
    create_array(state.points_x, 0, 10);
    for (std::int16_t i = 0; i <= 10; ++i) EXPECT_EQ((*state.points_x)[i], 0.0f) << i;
}

}  // namespace
}  // namespace souradnice
