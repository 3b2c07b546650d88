#include <optional>
#include <string>

#include "drill/drill.h"
#include "drill/rows.h"
#include "core/cp852.h"
#include "services/line_editor.h"
#include "services/numbers.h"
#include "services/strings.h"
#include "services/text.h"

namespace souradnice {

namespace {

constexpr std::int16_t first_prompt_row = 22;
constexpr std::int16_t first_message_row = 23;
constexpr std::int16_t last_prompt_row = 24;
constexpr std::int16_t y_prompt_column = 40;

constexpr std::string_view x_prompt = "ZADEJ x-ovou souřadnici "_cp852;
constexpr std::string_view y_prompt = "ZADEJ y-ovou souřadnici "_cp852;

// While a coordinate is asked, the lines of a refused entry scroll rows 23
// and 24 only: the plane keeps its place, so every point drawn afterwards
// still lies at its coordinates on the axes, and row 22 keeps the prompt
// that says which coordinate is asked, above "Redo from start" and the new
// "? ".
class PromptWindow {
public:
    explicit PromptWindow(Services& s) : s_(s), outside_(s.window) {
        set_text_window(s, first_message_row, last_prompt_row);
    }
    ~PromptWindow() { set_text_window(s_, outside_.top, outside_.bottom); }
    PromptWindow(const PromptWindow&) = delete;
    PromptWindow& operator=(const PromptWindow&) = delete;

private:
    Services& s_;
    TextWindow outside_;
};

// A prompt with its accepted entry as the pupil would have typed it: the
// number without the blank its sign position leaves.
void print_answered(Services& s, std::string_view prompt, float value) {
    const std::string number = number_to_text(value);
    print_text(s, prompt);
    print_text(s, "? ");
    print_text(s, number[0] == ' ' ? substring(number, 2, max_string_length) : number);
}

// After refusals the prompt row holds the first refused entry and the rows
// below it the messages: all three rows are blanked, whole, and the
// coordinates accepted so far written on row 22 where the dialogue expects
// them.
void rewrite_prompt_rows(Services& s, float x, std::optional<float> y = std::nullopt) {
    for (std::int16_t row = first_prompt_row; row <= last_prompt_row; ++row) {
        locate(s, row, 1);
        print_text(s, std::string(Screen::text_columns, ' '));
    }
    locate(s, first_prompt_row, 1);
    print_answered(s, x_prompt, x);
    if (y) {
        locate(s, first_prompt_row, y_prompt_column);
        print_answered(s, y_prompt, *y);
    }
    end_line(s);
}

}  // namespace

void PlottingVariant::run(Services& s, DrillState& state) {
    CoordinatePlane::open_screen(s, state, plotting_layout);
    CoordinatePlane::draw(s, plotting_layout);

    for (;;) {
        {
            const PromptWindow window(s);

            // Ask x until it lies on the plane; one off it blanks both prompt rows.
            do {
                clear_prompt_line(s, 22, 78);
                clear_prompt_line(s, 23, 78);
                set_color(s, 7);
                locate(s, 22, 1);
                print_text(s, x_prompt);
                wait_at(s, state, Place::entry);
                if (input_number(s, state.point_x) > 0) rewrite_prompt_rows(s, state.point_x);
            } while (state.point_x < pass_shape::x_min || state.point_x > pass_shape::x_max);

            // Ask y; one off the plane blanks only its own half of row 22.
            for (;;) {
                locate(s, 22, y_prompt_column);
                print_text(s, y_prompt);
                wait_at(s, state, Place::entry);
                if (input_number(s, state.point_y) > 0)
                    rewrite_prompt_rows(s, state.point_x, state.point_y);
                if (state.point_y >= pass_shape::y_min && state.point_y <= pass_shape::y_max) break;
                locate(s, 22, y_prompt_column);
                print_text(s, std::string(39, ' '), Then::end_line);
            }
        }

        PointMarker::draw(s, state, plotting_layout,
                          coordinates_label(state.point_x, state.point_y), -1);

        // Another point, or back to the menu; N to both goes round again.
        for (;;) {
            if (YesNoPrompt::ask(s, state, Place::next_point, "ZADÁVAT  SOUŘADNICE DALŠÍHO BODU? A/N"_cp852, 2, 78))
                break;
            if (YesNoPrompt::ask(s, state, Place::menu_question, "NÁVRAT DO MENU? A/N"_cp852, 2, 78)) {
                reset_state(state);
                return;
            }
        }
    }
}

}  // namespace souradnice
