// Headless host: keys from a list, a fixed clock, captured standard output.
// It cannot show anything or make a sound; it counts instead. When the
// program waits for a key and the list is used up, the run stops by throwing
// KeysExhausted, with the Screen left exactly as it was at that moment.
// Test tools that watch every wait give it a hook (headless/watched_run.h).
// Depends on nothing but the standard library.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace souradnice {

struct KeysExhausted {};

class ScriptHost : public Platform {
public:
    // Typed ahead, every key is in the queue before the program first looks;
    // one per wait, a key arrives only when the program waits for one, as a
    // pupil types while watching the screen.
    enum class Delivery { typed_ahead, one_per_wait };

    explicit ScriptHost(std::vector<KeyEvent> keys = {}, TimeOfDay clock = {12, 0, 0, 0});

    // More keys, delivered after those already given.
    void add_keys(const std::vector<KeyEvent>& keys);
    void add_key(KeyEvent key) { pending_.push_back(key); }
    void set_clock(TimeOfDay clock) { clock_ = clock; }
    void set_console(bool attached) { console_ = attached; }
    void set_delivery(Delivery delivery) { delivery_ = delivery; }
    // Called at every wait before a key is delivered: the place to look at
    // the program and to add the next key.
    void set_wait_hook(std::function<void()> hook) { wait_hook_ = std::move(hook); }

    void present(const Screen& screen) override;
    void pump_keys(KeyboardQueue& queue) override;
    void wait_event(KeyboardQueue& queue) override;
    void beep() override { ++beeps_; }
    bool console_attached() override { return console_; }
    void write_stdout(std::string_view bytes) override { stdout_.append(bytes); }
    void pause(int milliseconds) override { paused_ms_ += milliseconds; }
    void restore_display() override { ++display_restores_; }

    const std::string& standard_output() const { return stdout_; }
    int beeps() const { return beeps_; }
    int presents() const { return presents_; }
    int waits() const { return waits_; }
    int display_restores() const { return display_restores_; }
    int paused_ms() const { return paused_ms_; }
    // Keys not yet handed to the program's queue.
    std::size_t keys_left() const { return pending_.size() - next_; }

private:
    TimeOfDay clock() override { return clock_; }

    std::function<void()> wait_hook_;
    std::vector<KeyEvent> pending_;
    std::size_t next_ = 0;
    TimeOfDay clock_;
    Delivery delivery_ = Delivery::typed_ahead;
    bool console_ = false;
    std::string stdout_;
    int beeps_ = 0;
    int presents_ = 0;
    int waits_ = 0;
    int display_restores_ = 0;
    int paused_ms_ = 0;
};

}  // namespace souradnice
