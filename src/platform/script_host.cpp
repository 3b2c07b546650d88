#include "platform/script_host.h"

namespace souradnice {

ScriptHost::ScriptHost(std::vector<KeyEvent> keys, TimeOfDay clock)
    : pending_(std::move(keys)), clock_(clock) {}

void ScriptHost::add_keys(const std::vector<KeyEvent>& keys) {
    pending_.insert(pending_.end(), keys.begin(), keys.end());
}

void ScriptHost::present(const Screen&) { ++presents_; }

// Every key counts as typed ahead: all of them are in the queue before the
// program first looks.
void ScriptHost::pump_keys(KeyboardQueue& queue) {
    for (; next_ < pending_.size(); ++next_) queue.push(pending_[next_]);
}

void ScriptHost::wait_event(KeyboardQueue& queue) {
    ++waits_;
    pump_keys(queue);
    if (queue.empty()) throw KeysExhausted{};
}

}  // namespace souradnice
