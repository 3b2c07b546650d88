/*
 * Writes one row of text at a given column and builds the bracketed label of a point, in which a
 * positive coordinate keeps its leading blank.
 */
#include "drill/rows.h"

#include "services/numbers.h"
#include "services/strings.h"
#include "services/text.h"

namespace souradnice {

void print_row(Services& s, std::int16_t column, Cp852View text) {
    tab_to(s, column);
    print_text(s, text, Then::end_line);
}

std::string coordinates_label(float x, float y) {
    std::string label = concat("[", number_to_text(x));
    label = concat(label, ";");
    label = concat(label, number_to_text(y));
    return concat(label, "]");
}

}  // namespace souradnice
