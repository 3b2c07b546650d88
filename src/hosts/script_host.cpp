/*
 * Replays a list of keys into the program's queue through one cursor, next_, which pump_keys and
 * wait_event both advance.
 */
#include "hosts/script_host.h"

namespace souradnice {

ScriptHost::ScriptHost(std::vector<KeyEvent> keys, TimeOfDay clock)
    : pending_(std::move(keys)), clock_(clock) {}

void ScriptHost::add_keys(const std::vector<KeyEvent>& keys) {
    pending_.insert(pending_.end(), keys.begin(), keys.end());
}

void ScriptHost::present(const Screen&) { ++presents_; }

void ScriptHost::pump_keys(KeyboardQueue& queue) {
    // In this mode wait_event alone hands over keys, so its own call here adds no second one.
    if (delivery_ == Delivery::one_per_wait) return;
    for (; next_ < pending_.size(); ++next_) queue.push(pending_[next_]);
}

void ScriptHost::wait_event(KeyboardQueue& queue) {
    ++waits_;
    if (wait_hook_) wait_hook_();
    if (delivery_ == Delivery::one_per_wait && next_ < pending_.size()) queue.push(pending_[next_++]);
    pump_keys(queue);
    // Keys still queued from earlier prevent the throw even when the list is used up.
    if (queue.empty()) throw KeysExhausted{};
}

}  // namespace souradnice
