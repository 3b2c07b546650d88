/*
 * Infers the drill's waiting place from the cursor's cell and the coloured text near it, keeping
 * no state.
 */
#include "testing/drill_place.h"

#include <string_view>

#include "testing/screen_text.h"

namespace souradnice {
namespace {

bool cell_is(const Screen& screen, int row, int column, char b, Color c) {
    return text_is(screen, row, column, std::string_view(&b, 1), c);
}

}  // namespace

Place place_of(const Screen& screen, TextCursor at) {
    if (at == TextCursor{17, 1} && text_is(screen, 16, 6, "3.", 3)) return Place::menu;
    if (at == TextCursor{24, 1}) {
        // Two prompts share "ZA", so three characters are compared.
        if (text_is(screen, 23, 1, "ZAD", 2)) return Place::next_point;
        if (text_is(screen, 23, 1, "ZAP", 2)) return Place::reading_wait;
        if (cell_is(screen, 23, 1, 'N', 2)) return Place::menu_question;
        if (cell_is(screen, 23, 1, 'U', 13)) return Place::repeat;
    }
    // Also reached from row 24, column 1 when no prompt matches, so changed wording or colour
    // reads as an entry.
    return Place::entry;
}

}  // namespace souradnice
