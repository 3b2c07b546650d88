// Where the drill waits, read off its screen: the menu, the line editor,
// the questions, the reading pass's two waits. The drill records the place
// itself (DrillState::waiting); the storm's model and tests read it off the
// screen as well, so that state and screen are checked against each other.
#pragma once

#include "core/screen.h"
#include "drill/drill.h"

namespace souradnice {

Place place_of(const Screen& screen, TextCursor at);

}  // namespace souradnice
