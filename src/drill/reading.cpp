#include <string>

#include "drill/drill.h"
#include "drill/rows.h"
#include "core/cp852.h"
#include "services/keys.h"
#include "services/numbers.h"
#include "services/random.h"
#include "services/strings.h"
#include "services/text.h"

namespace souradnice {

namespace {

// A whole coordinate from a random unit; the products are exact in double.
constexpr int x_values = pass_shape::x_max - pass_shape::x_min + 1;
constexpr int y_values = pass_shape::y_max - pass_shape::y_min + 1;
float random_x(float unit) {
    return static_cast<float>(floor_int(static_cast<double>(unit) * x_values) + pass_shape::x_min);
}
float random_y(float unit) {
    return static_cast<float>(floor_int(static_cast<double>(unit) * y_values) + pass_shape::y_min);
}

// Two points on one spot would show one letter where the pupil is asked for
// two: a point that falls where an earlier one of the pass stands is drawn
// again until it does not, from the values the source gives after the
// pass's twenty. The source is left where the twenty put it, so a pass
// without a collision, and every pass after one, keeps its points.
void move_apart(Services& s, DrillState& state) {
    const std::int16_t count = round_int(state.point_count);
    RandomLookahead more(s);
    for (std::int16_t i = 2; i <= count; ++i) {
        auto taken = [&] {
            for (std::int16_t j = 1; j < i; ++j)
                if ((*state.points_x)[j] == (*state.points_x)[i] && (*state.points_y)[j] == (*state.points_y)[i])
                    return true;
            return false;
        };
        while (taken()) {
            (*state.points_x)[i] = random_x(more.next());
            (*state.points_y)[i] = random_y(more.next());
        }
    }
}

}  // namespace

std::string reading_answer(const DrillState& state, std::int16_t i) {
    return concat(substring(state.letters, i, 1),
                  coordinates_label((*state.points_x)[i], (*state.points_y)[i]));
}

void ReadingVariant::run(Services& s, DrillState& state) {
    for (;;) {
        CoordinatePlane::open_screen(s, state, reading_layout, Seeding::from_clock);
        CoordinatePlane::draw(s, reading_layout);
        clear_prompt_line(s, screen_layout::prompt_row, 78);
        clear_prompt_line(s, screen_layout::question_row, 78);

        state.point_count = pass_shape::points;
        state.letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        create_array(state.points_x, 0, round_int(state.point_count));
        create_array(state.points_y, 0, round_int(state.point_count));

        // The counter is a single like every number of the drill; it stays a
        // whole number, and round_int turns it into the index.
        for (state.point_index = 1; state.point_index <= state.point_count; state.point_index += 1) {
            const std::int16_t i = round_int(state.point_index);
            // Two draws per point, x first.
            (*state.points_x)[i] = random_x(random_unit(s));
            (*state.points_y)[i] = random_y(random_unit(s));
        }
        move_apart(s, state);
        for (state.point_index = 1; state.point_index <= state.point_count; state.point_index += 1) {
            const std::int16_t i = round_int(state.point_index);
            state.point_x = (*state.points_x)[i];
            state.point_y = (*state.points_y)[i];
            PointMarker::draw(s, state, reading_layout, substring(state.letters, i, 1), 0);
        }

        locate(s, screen_layout::question_row, 1);
        set_color(s, 2);
        print_text(s,
                   "ZAPIŠ SI SOUŘADNICE VYZNAČENÝCH BODŮ A PRO KONTROLU SOUŘADNIC "
                   "ZMÁČKNI COKOLIV !"_cp852,
                   Then::end_line);
        wait_at(s, state, Place::reading_wait);
        wait_key_text(s);  // any key at all; it is dropped

        set_color(s, 13);
        locate(s, 1, 1);
        print_text(s, "VÝSLEDKY"_cp852, Then::end_line);
        for (state.point_index = 1; state.point_index <= state.point_count; state.point_index += 1) {
            const std::int16_t i = round_int(state.point_index);
            set_color(s, 2);
            locate(s, round_int(state.point_index + (screen_layout::first_result_row - 1)), 1);
            print_text(s, reading_answer(state, i), Then::end_line);
        }

        // The reset comes first whatever the answer, so the next pass can
        // create its arrays again.
        const bool again =
            YesNoPrompt::ask(s, state, Place::repeat, "URČOVAT SOUŘADNICE ZNOVU ? A/N"_cp852, 13, 79);
        reset_state(state);
        if (!again) return;
    }
}

}  // namespace souradnice
