/*
 * Turns the KeysExhausted exception into a result whose ended stays false; any other exception
 * goes on to the caller.
 */
#include "headless/run_to_end.h"

#include "hosts/script_host.h"
#include "services/program.h"

namespace souradnice {

RunEnd run_to_end_of_keys(Services& s, const std::function<void(Services&)>& body) {
    RunEnd end;
    try {
        end.status = run_program(s, body);
        end.ended = true;
    } catch (const KeysExhausted&) {
    }
    return end;
}

}  // namespace souradnice
