// Where the drill waits, read off its screen: the menu, the line editor,
// the questions, the reading pass's two waits. The storm's model and tests
// check each wait against it; the page's answer sheet asks it whether the
// drill has listed its answers.
#pragma once

#include "core/screen.h"

namespace souradnice {

enum class Place {
    start,          // not yet waited in this run
    menu,           // wait_choice for 1, 2, 3
    entry,          // the line editor
    next_point,     // "ZADÁVAT  SOUŘADNICE DALŠÍHO BODU? A/N"
    menu_question,  // "NÁVRAT DO MENU? A/N"
    reading_wait,   // the request to press any key
    repeat,         // "URČOVAT SOUŘADNICE ZNOVU ? A/N"
};

const char* name(Place p);
Place place_of(const Screen& screen, TextCursor at);

}  // namespace souradnice
