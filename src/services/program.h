// Program start and end: the frame every host runs the drill in.
#pragma once

#include <functional>

#include "services/context.h"
#include "services/errors.h"

namespace souradnice {

// Display back to its start-up state, then ends with status 0 (throws ProgramEnd).
[[noreturn]] void end_program(Services& s);

// The report of a run-time error on standard output, the key wait when the
// console is in use, then end_program.
[[noreturn]] void report_runtime_error(Services& s, const RuntimeError& error);

// Runs body; turns a RuntimeError into its report and every end into the exit
// status. Exceptions of a host's own (e.g. the script host running out of
// keys) pass through to the caller.
int run_program(Services& s, const std::function<void(Services&)>& body);

}  // namespace souradnice
