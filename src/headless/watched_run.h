// A program on the script host, watched at every wait: the hook sees the
// services as they stand at that moment (the Screen, the cursor, the queue)
// and the drill's state, which a host never sees, and may hand over the next
// key.
#pragma once

#include <functional>
#include <vector>

#include "drill/drill.h"
#include "headless/run_to_end.h"
#include "hosts/script_host.h"
#include "services/context.h"

namespace souradnice {

class WatchedRun {
public:
    using Hook = std::function<void(const Services& s, ScriptHost& host)>;

    explicit WatchedRun(std::vector<KeyEvent> keys = {}, TimeOfDay clock = {12, 0, 0, 0});
    WatchedRun(const WatchedRun&) = delete;
    WatchedRun& operator=(const WatchedRun&) = delete;

    void at_wait(Hook hook) { hook_ = std::move(hook); }

    // Runs body (the whole drill unless told otherwise) until its end or
    // until the program waits with no key left.
    using Result = RunEnd;
    Result run();
    Result run(const std::function<void(Services&)>& body);

    ScriptHost& host() { return host_; }
    const Services& services() const { return services_; }
    // The drill's state in the whole-drill run: where it waits, its pass.
    const DrillState& drill_state() const { return drill_; }

private:
    ScriptHost host_;
    Services services_{host_};
    DrillState drill_;
    Hook hook_;
};

}  // namespace souradnice
