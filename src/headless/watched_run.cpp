/*
 * Joins the host's wait hook to the watcher's own and runs programs through run_to_end_of_keys,
 * the whole drill on the state kept here.
 */
#include "headless/watched_run.h"

#include "drill/drill.h"

namespace souradnice {

WatchedRun::WatchedRun(std::vector<KeyEvent> keys, TimeOfDay clock) : host_(std::move(keys), clock) {
    // The hook is looked up at each wait, so at_wait may set it after construction.
    host_.set_wait_hook([this] {
        if (hook_) hook_(services_, host_);
    });
}

WatchedRun::Result WatchedRun::run() {
    return run([this](Services& s) { DrillProgram::run(s, drill_); });
}

WatchedRun::Result WatchedRun::run(const std::function<void(Services&)>& body) {
    return run_to_end_of_keys(services_, body);
}

}  // namespace souradnice
