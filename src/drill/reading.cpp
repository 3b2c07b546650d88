#include <string>

#include "drill/drill.h"
#include "drill/rows.h"
#include "core/cp852.h"
#include "services/keys.h"
#include "services/numbers.h"
#include "services/random.h"
#include "services/text.h"

namespace souradnice {

void ReadingVariant::run(Services& s, DrillState& state) {
    for (;;) {
        CoordinatePlane::open_screen(s, state, reading_layout, Seeding::from_clock);
        CoordinatePlane::draw(s, reading_layout);
        clear_prompt_line(s, 22, 78);
        clear_prompt_line(s, 23, 78);

        state.point_count = 10;
        state.letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        create_array(state.points_x, 0, round_int(state.point_count));
        create_array(state.points_y, 0, round_int(state.point_count));

        // The counter is a single like every number of the drill; it stays a
        // whole number, and round_int turns it into the index.
        for (state.point_index = 1; state.point_index <= state.point_count; state.point_index += 1) {
            const std::int16_t i = round_int(state.point_index);
            // Two draws per point, x first; the products are exact in double.
            state.point_x = static_cast<float>(
                floor_int(static_cast<double>(random_unit(s)) * 23) + (-11));
            (*state.points_x)[i] = state.point_x;
            state.point_y = static_cast<float>(
                floor_int(static_cast<double>(random_unit(s)) * 17) + (-8));
            (*state.points_y)[i] = state.point_y;
            PointMarker::draw(s, state, reading_layout, substring(state.letters, i, 1), 0);
        }

        locate(s, 23, 1);
        set_color(s, 2);
        print_text(s,
                   "ZAPIŠ SI SOUŘADNICE VYZNAČENÝCH BODŮ A PRO KONTROLU SOUŘADNIC "
                   "ZMÁČKNI COKOLIV !"_cp852,
                   Then::end_line);
        wait_key_text(s);  // any key at all; it is dropped

        set_color(s, 13);
        locate(s, 1, 1);
        print_text(s, "VÝSLEDKY"_cp852, Then::end_line);
        for (state.point_index = 1; state.point_index <= state.point_count; state.point_index += 1) {
            const std::int16_t i = round_int(state.point_index);
            set_color(s, 2);
            locate(s, round_int(state.point_index + 1), 1);
            print_text(s,
                       concat(substring(state.letters, i, 1),
                              coordinates_label((*state.points_x)[i], (*state.points_y)[i])),
                       Then::end_line);
        }

        // The reset comes first whatever the answer, so the next pass can
        // create its arrays again.
        const bool again =
            YesNoPrompt::ask(s, state, "URČOVAT SOUŘADNICE ZNOVU ? A/N"_cp852, 13, 79);
        reset_state(state);
        if (!again) return;
    }
}

}  // namespace souradnice
