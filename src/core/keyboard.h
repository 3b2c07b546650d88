// Key events as the platform queues them, before they become key texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace souradnice {

// One key press. A character key carries its code page 852 code (control
// codes 1..31 for Ctrl+letters and the like); an extended key carries its
// PC scan code. Ctrl+Break has a kind of its own: it has no key text, but
// the line editor must still see it.
struct KeyEvent {
    enum class Kind : std::uint8_t { character, extended, ctrl_break };

    Kind kind = Kind::character;
    std::uint8_t code = 0;

    static constexpr KeyEvent character(std::uint8_t c) { return {Kind::character, c}; }
    static constexpr KeyEvent extended(std::uint8_t scan) { return {Kind::extended, scan}; }
    static constexpr KeyEvent ctrl_break() { return {Kind::ctrl_break, 0}; }

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Keys in press order. Unbounded: a key is never lost, however fast it comes.
class KeyboardQueue {
public:
    void push(KeyEvent key) { keys_.push_back(key); }
    std::optional<KeyEvent> take() {
        if (keys_.empty()) return std::nullopt;
        KeyEvent key = keys_.front();
        keys_.pop_front();
        return key;
    }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    void clear() { keys_.clear(); }

private:
    std::deque<KeyEvent> keys_;
};

}  // namespace souradnice
