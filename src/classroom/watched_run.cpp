/*
 * Runs the drill or another body on scripted keys and reports whether it returned before they ran
 * out.
 */
#include "classroom/watched_run.h"

#include "drill/drill.h"
#include "services/program.h"

namespace souradnice {

WatchedRun::WatchedRun(std::vector<KeyEvent> keys, TimeOfDay clock) : host_(std::move(keys), clock) {
    // hook_ is looked up at each wait, so it may be set after construction.
    host_.set_wait_hook([this] {
        if (hook_) hook_(services_, host_);
    });
}

WatchedRun::Result WatchedRun::run() {
    return run([this](Services& s) { DrillProgram::run(s, drill_); });
}

WatchedRun::Result WatchedRun::run(const std::function<void(Services&)>& body) {
    Result result;
    try {
        result.status = run_program(services_, body);
        // Skipped, like status, when KeysExhausted is thrown; other exceptions reach the caller.
        result.ended = true;
    } catch (const KeysExhausted&) {
    }
    return result;
}

}  // namespace souradnice
