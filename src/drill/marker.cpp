#include <algorithm>

#include "drill/drill.h"
#include "services/lines.h"
#include "services/text.h"

namespace souradnice {

void PointMarker::draw(Services& s, DrillState& state, const PlaneLayout& layout,
                       std::string_view label, std::int16_t label_row_shift) {
    const PixelPoint pixel = CoordinatePlane::to_pixel(layout, {state.point_x, state.point_y});
    state.pixel_x = pixel.x;
    state.pixel_y = pixel.y;
    const TextPos anchor = CoordinatePlane::anchor_cell({state.point_x, state.point_y});
    state.label_row = anchor.row;
    state.label_column = anchor.column;

    const float px = state.pixel_x;
    const float py = state.pixel_y;
    draw_line(s, {px - 2, py - 2}, {px + 2, py + 2}, 13);
    draw_line(s, {px - 2, py + 2}, {px + 2, py - 2}, 13);

    // Exact comparison of the unrounded values: x = 0.01 still gets its
    // guide lines, although they fall on the axis.
    if (state.pixel_x != layout.origin_x && state.pixel_y != layout.origin_y) {
        draw_line(s, {px, py}, {px, layout.origin_y}, 7);
        draw_line(s, {px, py}, {layout.origin_x, py}, 7);
    }

    // A label too long for the columns right of its anchor ends in column 80
    // instead: on its own row and whole, so it neither lands by another
    // point nor breaks in two.
    const auto length = static_cast<std::int16_t>(label.size());
    const std::int16_t column =
        std::min(state.label_column, static_cast<std::int16_t>(Screen::text_columns + 1 - length));
    set_color(s, 13);
    locate(s, static_cast<std::int16_t>(state.label_row + label_row_shift), column);
    print_text(s, label, Then::end_line);
}

}  // namespace souradnice
