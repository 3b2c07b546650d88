#include <string>

#include "drill/drill.h"
#include "drill/rows.h"
#include "core/cp852.h"
#include "services/line_input.h"
#include "services/numbers.h"
#include "services/text.h"

namespace souradnice {

void PlottingVariant::run(Services& s, DrillState& state) {
    CoordinatePlane::open_screen(s, state, plotting_layout);
    CoordinatePlane::draw(s, plotting_layout);

    for (;;) {
        // Ask x until it lies on the plane; a refusal blanks both prompt rows.
        do {
            clear_prompt_line(s, 22, 78);
            clear_prompt_line(s, 23, 78);
            set_color(s, 7);
            locate(s, 22, 1);
            print_text(s, cp852("ZADEJ x-ovou souřadnici "));
            input_number(s, state.point_x);
        } while (state.point_x < -11 || state.point_x > 11);

        // Ask y; a refusal blanks only its own half of row 22.
        for (;;) {
            locate(s, 22, 40);
            print_text(s, cp852("ZADEJ y-ovou souřadnici "));
            input_number(s, state.point_y);
            if (state.point_y >= -8 && state.point_y <= 8) break;
            locate(s, 22, 40);
            print_text(s, std::string(39, ' '), Then::end_line);
        }

        PointMarker::draw(s, state, plotting_layout,
                          coordinates_label(state.point_x, state.point_y), -1);

        // Another point, or back to the menu; N to both goes round again.
        for (;;) {
            if (YesNoPrompt::ask(s, state, cp852("ZADÁVAT  SOUŘADNICE DALŠÍHO BODU? A/N"), 2, 78))
                break;
            if (YesNoPrompt::ask(s, state, cp852("NÁVRAT DO MENU? A/N"), 2, 78)) {
                reset_state(state);
                return;
            }
        }
    }
}

}  // namespace souradnice
