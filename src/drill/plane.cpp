/*
 * Sets up and draws the coordinate plane that both drill variants use, and converts a point of the
 * plane into a pixel and into the text cell of its label. What differs between the variants
 * arrives in a PlaneLayout. open_screen has to run before draw, because it clears the screen. draw
 * writes the axis numbers and axis_numbers reports the cells they cover; both take positions from
 * the same two helpers, so the guide lines of a marker break exactly where the numbers stand.
 */
#include "drill/drill.h"
#include "drill/rows.h"
#include "core/cp852.h"
#include "services/lines.h"
#include "services/numbers.h"
#include "services/random.h"
#include "services/text.h"

namespace souradnice {

namespace {

// An axis number in the layout's form, then the end of the line.
void write_axis_number(Services& s, const PlaneLayout& layout, float v) {
    if (layout.number_form == NumberForm::print_form) {
        print_number(s, v);
    } else {
        print_text(s, number_to_text(v), Then::end_line);
    }
}

// How many cells an axis number paints: print_number adds a blank after it.
std::int16_t axis_number_width(const PlaneLayout& layout, float v) {
    // number_to_text keeps a sign position, blank for a positive number: 8 takes 2 cells and -10
    // takes 3, or 3 and 4 in print_form.
    const auto width = static_cast<std::int16_t>(number_to_text(v).size());
    return layout.number_form == NumberForm::print_form ? static_cast<std::int16_t>(width + 1) : width;
}

// Three text columns make one unit of x, the scale anchor_cell uses too: -10 stands at
// x_number_column itself and 10 stands 60 columns further right.
TextPos x_number_cell(const PlaneLayout& layout, float v) {
    return {14, round_int(layout.x_number_column + 3 * (v + 10))};
}

// One text row per unit, counted downwards: 8 stands in row 5 and -8 in row 21, the rows
// anchor_cell gives for the same y.
TextPos y_number_cell(const PlaneLayout& layout, float v) { return {round_int(13 - v), layout.y_number_column}; }

}  // namespace

void CoordinatePlane::open_screen(Services& s, DrillState& state, const PlaneLayout& layout,
                                  Seeding seeding) {
    set_graphics_mode(s, graphics_mode_640x350);
    set_color(s, 2);
    clear_screen(s);
    set_graphics_mode(s, graphics_mode_640x350);
    set_color(s, 14);
    state.title_column = layout.title_column;
    // Only the reading variant asks for this, since its points come from the random source; it
    // seeds anew at the start of each pass.
    if (seeding == Seeding::from_clock) seed_random(s, static_cast<double>(timer_seconds(s)));

    print_row(s, round_int(state.title_column), title_text);
    print_row(s, round_int(state.title_column), asterisk_row);
    if (layout.program_line) {
        set_color(s, 7);
        print_row(s, round_int(state.title_column + 3), "Program vykreslí polohu bodů [x,y]"_cp852);
    }
}

void CoordinatePlane::draw(Services& s, const PlaneLayout& layout) {
    const float right = Screen::width;
    const float oy = layout.origin_y;
    set_color(s, 12);
    draw_line(s, {layout.axis_left, oy}, {right - layout.axis_left, oy}, layout.axis_color);
    draw_line(s, {layout.origin_x, layout.axis_top}, {layout.origin_x, axis_bottom}, layout.axis_color);

    // Every counter of the drill is a single, as its sums and comparisons
    // are; all of them stay whole numbers here, so no step ever rounds.
    for (float t = layout.origin_x - 11 * unit_x; t <= layout.origin_x + 11 * unit_x; t += unit_x)
        draw_line(s, {t, oy - tick_half}, {t, oy + tick_half}, -1);

    for (float v = -10; v <= 10; v += 2) {
        const TextPos at = x_number_cell(layout, v);
        locate(s, at.row, at.column);
        if (v != 0) write_axis_number(s, layout, v);
    }
    locate(s, 14, 75);
    print_text(s, "x", Then::end_line);

    for (float t = oy - 8 * unit_y; t <= oy + 8 * unit_y; t += unit_y)
        draw_line(s, {layout.origin_x - tick_half, t}, {layout.origin_x + tick_half, t}, -1);

    for (float v = 8; v >= -8; v += -2) {
        const TextPos at = y_number_cell(layout, v);
        locate(s, at.row, at.column);
        if (v != 0) write_axis_number(s, layout, v);
    }
    locate(s, 3, layout.y_name_column);
    print_text(s, "y", Then::end_line);
}

// y is negated because pixel rows grow downwards. The result stays unrounded, as PointMarker::draw
// compares it exactly with the origin.
PixelPoint CoordinatePlane::to_pixel(const PlaneLayout& layout, PlanePoint point) {
    return {unit_x * point.x + layout.origin_x, -unit_y * point.y + layout.origin_y};
}

TextPos CoordinatePlane::anchor_cell(PlanePoint point) {
    // Evaluated in double and rounded half to even: x = 2.5 gives 47.5 and
    // lands in column 48.
    const std::int16_t column = round_int(3.0 * point.x + 40);
    // The 1 is added after the rounding, which matters for halves: y = 2.5 gives 9.5, rounds to 10
    // and lands in row 11, while 10.5 would have rounded to 10.
    const std::int16_t row = static_cast<std::int16_t>(round_int(-1.0 * point.y + 12) + 1);
    return {row, column};
}

// These loops must visit the same values as those in draw, zero left out. They fill 10 cells for x
// and 8 for y, so axis_number_count must be at least 18.
std::array<AxisNumberCells, axis_number_count> CoordinatePlane::axis_numbers(const PlaneLayout& layout) {
    std::array<AxisNumberCells, axis_number_count> cells{};
    std::size_t n = 0;
    for (float v = -10; v <= 10; v += 2) {
        if (v == 0) continue;
        const TextPos at = x_number_cell(layout, v);
        cells[n++] = {at.row, at.column, axis_number_width(layout, v)};
    }
    for (float v = 8; v >= -8; v += -2) {
        if (v == 0) continue;
        const TextPos at = y_number_cell(layout, v);
        cells[n++] = {at.row, at.column, axis_number_width(layout, v)};
    }
    return cells;
}

}  // namespace souradnice
