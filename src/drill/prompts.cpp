/*
 * Puts a yes/no question on a freshly blanked row, records the wait and turns the key into a bool;
 * the row blanking and the recording also serve the exercises directly.
 */
#include "drill/drill.h"
#include "services/keys.h"
#include "services/text.h"

namespace souradnice {

void clear_prompt_line(Services& s, std::int16_t row, std::int16_t width) {
    locate(s, row, 1);
    for (int i = 1; i <= width - 1; ++i) print_text(s, " ");
    // Rows 22 and 23 only: this end of line never scrolls.
    print_text(s, " ", Then::end_line);
}

const char* name(Place p) {
    switch (p) {
        case Place::start: return "start";
        case Place::menu: return "menu";
        case Place::entry: return "entry";
        case Place::next_point: return "next-point question";
        case Place::menu_question: return "menu question";
        case Place::reading_wait: return "reading wait";
        case Place::repeat: return "repeat question";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

void wait_at(Services& s, DrillState& state, Place place) { state.waiting = {place, s.cursor}; }

bool YesNoPrompt::ask(Services& s, DrillState& state, Place place, std::string_view question,
                      std::int16_t color, std::int16_t width) {
    clear_prompt_line(s, 23, width);
    locate(s, 23, 1);
    set_color(s, color);
    print_text(s, question, Then::end_line);
    // Comes after the question is printed, so the recorded cell is the cursor's place below it,
    // not the question's own row.
    wait_at(s, state, place);
    wait_choice(s, state, {"A", "N"});
    // Only A or N gets here, in either case, so false means N.
    return to_upper(state.choice_key) == "A";
}

}  // namespace souradnice
