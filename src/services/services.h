// The screen and keyboard services the drill stands on, with the core types
// they are written in.
#pragma once

#include "core/cp852.h"
#include "core/glyphs.h"
#include "core/keyboard.h"
#include "core/screen.h"
#include "services/arrays.h"
#include "services/context.h"
#include "services/errors.h"
#include "services/keys.h"
#include "services/line_editor.h"
#include "services/lines.h"
#include "services/numbers.h"
#include "services/parse.h"
#include "services/program.h"
#include "services/random.h"
#include "services/strings.h"
#include "services/text.h"
