// The coordinate drill: the menu, the two exercise screens and their dialogue.
// Everything is a plain sequence of service calls on one thread; the drill's
// variables live in DrillState and every operation is handed the services and
// that state explicitly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "services/arrays.h"
#include "services/context.h"
#include "pass/pass.h"
#include "core/screen.h"

namespace souradnice {

// Where the drill waits for a key. The drill sets it before each wait, so a
// product looking at a waiting run (the page's answer sheet, the worksheets)
// reads it here rather than off the screen.
enum class Place : std::uint8_t {
    start,          // not yet waited in this run
    menu,           // wait_choice for 1, 2, 3
    entry,          // the line editor, for x or y
    next_point,     // "ZADÁVAT  SOUŘADNICE DALŠÍHO BODU? A/N"
    menu_question,  // "NÁVRAT DO MENU? A/N"
    reading_wait,   // the request to press any key
    repeat,         // "URČOVAT SOUŘADNICE ZNOVU ? A/N"
};

const char* name(Place p);

// The place, and the cell the cursor stood on as the drill handed over to the
// wait (for an entry: the cell of its "? ", before the line editor moves on).
struct Waiting {
    Place place = Place::start;
    TextCursor cell{};
};

// All variables of the drill. Its default state (zeros, empty strings, absent
// arrays) is exactly what reset_state returns it to.
struct DrillState {
    // Menu and questions.
    std::string choice_key;  // the key last taken by wait_choice
    float title_column = 0;  // 17 on the menu, else the layout's

    // The point being drawn.
    float point_x = 0;
    float point_y = 0;
    float pixel_x = 0;
    float pixel_y = 0;
    std::int16_t label_column = 0;
    std::int16_t label_row = 0;

    // The reading variant's pass.
    float point_count = 0;
    std::string letters;
    ArrayVariable points_x;
    ArrayVariable points_y;
    float point_index = 0;

    Waiting waiting;
};

// Every variable back to its initial condition: numbers 0, strings empty,
// arrays absent (their storage released). Nothing the services own is touched.
inline void reset_state(DrillState& state) { state = DrillState{}; }

// How a layout writes the numbers along its axes.
enum class NumberForm : std::uint8_t {
    print_form,   // print_number: sign, digits, a blank, end of line
    string_form,  // number_to_text and end of line: no trailing blank
};

// The numbers of one exercise screen. Pixel values are singles in screen
// coordinates (x to the right, y downwards).
struct PlaneLayout {
    float title_column;
    float origin_x;  // pixel column of the y axis
    float origin_y;  // pixel row of the x axis
    float axis_left;  // the x axis runs to 640 - axis_left
    float axis_top;   // the y axis runs down to axis_bottom
    std::int16_t axis_color;
    NumberForm number_form;
    std::int16_t x_number_column;  // column of -10 on row 14
    std::int16_t y_number_column;
    std::int16_t y_name_column;  // column of "y" on row 3
    bool program_line;  // row 3 says what the program draws
};

// Where both exercise screens put their parts, which the worksheets (the PDF
// and the browser's print page) show and name too.
namespace screen_layout {
inline constexpr std::int16_t plane_rows = 21;    // rows 1..21: the title and the plane
inline constexpr std::int16_t prompt_row = 22;    // the prompts below the plane
inline constexpr std::int16_t question_row = 23;  // and the questions under them
inline constexpr std::int16_t first_result_row = 2;  // the results list, a point a row
}  // namespace screen_layout

// The colours that have a role on the plane.
namespace colour_role {
inline constexpr Color title = 14;
inline constexpr Color axes = 12;  // the axes, their ticks and numbers
inline constexpr Color guide_lines = 7;
inline constexpr Color points = 13;  // crosses and their labels
}  // namespace colour_role

// Fixed for both layouts: a plane unit in pixels (three text columns along
// x, one text row along y), the lower end of the y axis, and the half length
// of a tick on either side of its axis.
inline constexpr float unit_x = 24;
inline constexpr float unit_y = 14;
inline constexpr float axis_bottom = 294;
inline constexpr float tick_half = 2;

inline constexpr PlaneLayout plotting_layout{
    1, 320, 175, 40, 36, 12, NumberForm::print_form, 9, 38, 39, true,
};
inline constexpr PlaneLayout reading_layout{
    19, 324, 175, 44, 35, 12, NumberForm::string_form, 10, 39, 40, false,
};

// The whole program: menu, exercises, and the end on key 3. Leaves only by
// end_program (or an exception of the host's own).
struct DrillProgram {
    [[noreturn]] static void run(Services& s, DrillState& state);
};

struct MainMenu {
    static void show(Services& s, DrillState& state);
};

// Waits for a key whose upper-cased text is one of accepted (one-character,
// upper-case texts) and leaves that key, as read, in choice_key.
void wait_choice(Services& s, DrillState& state, std::initializer_list<std::string_view> accepted);

// Whether open_screen seeds the random source from the clock (the reading
// variant's passes do, at one fixed point of the screen's opening).
enum class Seeding : std::uint8_t { none, from_clock };

// The cells one axis number paints: its row, its first column and how many.
struct AxisNumberCells {
    std::int16_t row;
    std::int16_t column;
    std::int16_t width;
};
inline constexpr std::size_t axis_number_count = 18;  // 10 along x, 8 along y

struct CoordinatePlane {
    static void open_screen(Services& s, DrillState& state, const PlaneLayout& layout,
                            Seeding seeding = Seeding::none);
    static void draw(Services& s, const PlaneLayout& layout);
    static PixelPoint to_pixel(const PlaneLayout& layout, PlanePoint point);
    static TextPos anchor_cell(PlanePoint point);
    static std::array<AxisNumberCells, axis_number_count> axis_numbers(const PlaneLayout& layout);
};

struct PointMarker {
    // The point in point_x, point_y: cross, guide lines, then the label at
    // label_row_shift rows from the anchor cell.
    static void draw(Services& s, DrillState& state, const PlaneLayout& layout,
                     std::string_view label, std::int16_t label_row_shift);
};

struct PlottingVariant {
    static void run(Services& s, DrillState& state);
};

struct ReadingVariant {
    static void run(Services& s, DrillState& state);
};

// Point i (1..point_count) of the reading pass in state as its results line
// shows it: the letter and both coordinates, e.g. "A[-3; 5]".
std::string reading_answer(const DrillState& state, std::int16_t i);

// Records in state that the drill waits at place from here on.
void wait_at(Services& s, DrillState& state, Place place);

// Blanks columns 1..width of the row; the cursor ends in column 1 below.
void clear_prompt_line(Services& s, std::int16_t row, std::int16_t width);

struct YesNoPrompt {
    // The question on row 23 (blanked width cells wide first); true for A.
    static bool ask(Services& s, DrillState& state, Place place, std::string_view question,
                    std::int16_t color, std::int16_t width);
};

// The entry every host runs inside run_program.
void run_drill(Services& s);

}  // namespace souradnice
