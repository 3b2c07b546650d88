// A program on the script host run until it ends or waits for a key when
// none is left: the one place that tells the two apart, for every headless
// run (the replay tool, the watched runs, the worksheets, tests).
#pragma once

#include <functional>

#include "drill/drill.h"
#include "services/context.h"

namespace souradnice {

struct RunEnd {
    bool ended = false;  // by the program itself; otherwise it waits with no key left
    int status = 0;      // the program's exit status when it ended
};

// Runs body (the whole drill unless told otherwise) inside run_program on
// services whose host is a ScriptHost.
RunEnd run_to_end_of_keys(Services& s, const std::function<void(Services&)>& body = run_drill);

}  // namespace souradnice
