/*
 * Runs the drill as one endless loop: draw the menu, wait for 1, 2 or 3, hand the services and the
 * state to the chosen exercise, and draw the menu afresh when it returns. Key 3 ends the program
 * from inside the loop. The state is a local of the entry function, so each run starts from its
 * defaults.
 */
#include <string>

#include "drill/drill.h"
#include "drill/rows.h"
#include "core/cp852.h"
#include "services/keys.h"
#include "services/numbers.h"
#include "services/program.h"
#include "services/text.h"

namespace souradnice {

void MainMenu::show(Services& s, DrillState& state) {
    const std::int16_t title = round_int(state.title_column);
    print_row(s, title, asterisk_row);
    print_row(s, title, title_text);
    print_row(s, title, asterisk_row);
    end_line(s);
    set_color(s, 2);
    print_row(s, 0, "Tento program procvičuje zobrazování bodů v pravoúhlé soustavě souřadnic."_cp852);
    print_row(s, 0, "Je možno pracovat ve dvou různých variantách."_cp852);
    end_line(s);
    set_color(s, 12);
    print_row(s, 0, "ZADEJ ČÍSLO VARIANTY: "_cp852);
    end_line(s);
    set_color(s, 2);
    print_row(s, 6, "1. DO SOUSTAVY SOUŘADNIC JSOU ZOBRAZOVÁNY BODY, JEJICHŽ SOUŘADNICE"_cp852);
    print_row(s, 12, "ŽÁK POSTUPNĚ ZADÁVÁ."_cp852);
    end_line(s);
    print_row(s, 6, "2. NA OBRAZOVKU JE ZOBRAZENO 10 BODŮ A ŽÁK URČUJE JEJICH SOUŘADNICE."_cp852);
    print_row(s, 12, "PO URČENÍ SOUŘADNIC MÁ ŽÁK MOŽNOST KONTROLY SPRÁVNOSTI."_cp852);
    end_line(s);
    set_color(s, 3);
    print_row(s, 6, "3.  KONEC PROGRAMU !"_cp852);
}

// A key that matches nothing still lands in choice_key before the wait goes on. Matching uses an
// upper-cased copy: for A and N a typed "a" is accepted but stored as "a", so callers upper-case
// it again.
void wait_choice(Services& s, DrillState& state, std::initializer_list<std::string_view> accepted) {
    for (;;) {
        state.choice_key = wait_key_text(s);
        const std::string key = to_upper(state.choice_key);
        for (std::string_view text : accepted)
            if (key == text) return;
    }
}

void DrillProgram::run(Services& s, DrillState& state) {
    for (;;) {
        clear_screen(s);
        set_graphics_mode(s, graphics_mode_640x350);
        set_color(s, 14);
        // Needed on every turn: both exercises reset the state before they return, which leaves 0
        // here, and the menu takes its title column from it.
        state.title_column = 17;
        MainMenu::show(s, state);

        wait_at(s, state, Place::menu);
        wait_choice(s, state, {"1", "2", "3"});
        const std::string choice = to_upper(state.choice_key);
        if (choice == "1") {
            PlottingVariant::run(s, state);
        } else if (choice == "2") {
            ReadingVariant::run(s, state);
        } else {
            clear_screen(s);
            end_program(s);
        }
    }
}

void run_drill(Services& s) {
    DrillState state;
    DrillProgram::run(s, state);
}

}  // namespace souradnice
