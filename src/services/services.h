// The screen and keyboard services the drill stands on.
#pragma once

#include "services/arrays.h"
#include "services/context.h"
#include "services/cp852.h"
#include "services/errors.h"
#include "services/glyphs.h"
#include "services/keyboard.h"
#include "services/keys.h"
#include "services/line_input.h"
#include "services/lines.h"
#include "services/numbers.h"
#include "services/parse.h"
#include "services/program.h"
#include "services/random.h"
#include "services/screen.h"
#include "services/text.h"
