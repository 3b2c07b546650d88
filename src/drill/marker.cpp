#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "drill/drill.h"
#include "services/lines.h"
#include "services/numbers.h"
#include "services/text.h"

namespace souradnice {

namespace {

// A guide line (vertical or horizontal) in colour 7, left out across the
// cells of the axis numbers: drawn through a number it would wipe out its
// strokes, and a lost minus sign reads as another number. Where it crosses
// none, it is the one line it always was.
void draw_guide(Services& s, const PlaneLayout& layout, PixelPoint from, PixelPoint to) {
    const bool vertical = from.x == to.x;
    // The pixels along the line, its ends rounded as draw_line rounds them.
    int first = round_int(vertical ? from.y : from.x);
    int last = round_int(vertical ? to.y : to.x);
    if (first > last) std::swap(first, last);
    const int across = round_int(vertical ? from.x : from.y);

    std::array<std::pair<int, int>, axis_number_count> gaps{};
    std::size_t gap_count = 0;
    for (const AxisNumberCells& cells : CoordinatePlane::axis_numbers(layout)) {
        const int left = (cells.column - 1) * Screen::cell_width;
        const int right = (cells.column - 1 + cells.width) * Screen::cell_width - 1;
        const int top = (cells.row - 1) * Screen::cell_height;
        const int bottom = cells.row * Screen::cell_height - 1;
        const auto [low, high] = vertical ? std::pair{left, right} : std::pair{top, bottom};
        const auto [start, end] = vertical ? std::pair{top, bottom} : std::pair{left, right};
        if (across >= low && across <= high && end >= first && start <= last) gaps[gap_count++] = {start, end};
    }
    if (gap_count == 0) {
        draw_line(s, from, to, 7);
        return;
    }
    std::sort(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gap_count));
    const auto segment = [&](int a, int b) {
        if (a > b) return;
        const auto along = static_cast<float>(across);
        if (vertical)
            draw_line(s, {along, static_cast<float>(a)}, {along, static_cast<float>(b)}, 7);
        else
            draw_line(s, {static_cast<float>(a), along}, {static_cast<float>(b), along}, 7);
    };
    int next = first;
    for (std::size_t i = 0; i < gap_count; ++i) {
        segment(next, std::min(gaps[i].first - 1, last));
        next = std::max(next, gaps[i].second + 1);
    }
    segment(next, last);
}

}  // namespace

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
        draw_guide(s, layout, {px, py}, {px, layout.origin_y});
        draw_guide(s, layout, {px, py}, {layout.origin_x, py});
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
