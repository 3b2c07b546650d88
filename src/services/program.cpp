#include "services/program.h"

#include <string>

#include "services/keys.h"

namespace souradnice {

void end_program(Services& s) {
    s.platform.restore_display();
    throw ProgramEnd{0};
}

void report_runtime_error(Services& s, const RuntimeError& error) {
    s.platform.write_stdout("\n" + error.message + " in " + error.where + "\n");
    // Redirected input or output: nobody is there to press a key.
    if (s.platform.console_attached()) {
        s.platform.write_stdout("Hit any key to return to system");
        s.platform.pause(500);
        // Keys typed before the message must not answer it.
        s.platform.pump_keys(s.keys);
        s.keys.clear();
        // Any key at all answers, Ctrl+Break and keys without a text included.
        wait_key_event(s);
    }
    end_program(s);
}

int run_program(Services& s, const std::function<void(Services&)>& body) {
    try {
        try {
            body(s);
        } catch (const RuntimeError& error) {
            report_runtime_error(s, error);
        }
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const HostClosed&) {
        return 0;
    }
    // The drill never returns by itself; should a body do so, end as key 3 does.
    s.platform.restore_display();
    return 0;
}

}  // namespace souradnice
