// The desktop host: the host interface once, over a window backend
// (window_backend.h) that is only its system's calls, SDL's on Linux
// (sdl_window.h) or the Windows API's (win32_window.h). What the two
// windows do alike is here, free of any system's calls: the keys through
// the shared keymap (desktop_keys.h), painting through the one window
// painter (window_painter.h) and showing what changed, the beep's tone and
// how often it may sound, letting the sound device go, the clock with the
// class code, the clamped pause, hiding the window at the end, and the
// first-frame report.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "hosts/desktop_keys.h"
#include "hosts/desktop_options.h"
#include "hosts/window_backend.h"
#include "hosts/window_painter.h"
#include "platform/platform.h"
#include "platform/shown_frame.h"

namespace souradnice {

// The inside of a window never gets smaller than this.
inline constexpr Size smallest_window{320, 240};

// The inside of the window at its start: 4:3 at twice 640x480, or 1.5 times,
// when that and the window's frame fit in the room the desktop leaves
// (its work area); 640x480 otherwise.
Size first_window_size(Size room, Size frame);

// The PC speaker's beep (beep_hertz, beep_milliseconds) as 16-bit mono
// samples at tone_rate.
inline constexpr int tone_rate = 22050;
std::vector<std::int16_t> beep_tone();

// The line that tells when the program's first picture was shown, for the
// start-up benchmarks: "first frame at SECONDS.NANOSECONDS" since the Unix
// epoch, given once, and only when asked for.
class FirstFrameReport {
public:
    explicit FirstFrameReport(bool wanted) : wanted_(wanted) {}
    std::optional<std::string> shown(std::chrono::system_clock::time_point now);

private:
    bool wanted_;
    bool done_ = false;
};

class DesktopHost final : public Platform, private WindowEvents {
public:
    // Opens the backend's window, black until the program paints; throws
    // DisplayUnavailable. The backend outlives the host.
    DesktopHost(WindowBackend& window, const DesktopOptions& options);
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    void present(const Screen& screen) override;
    void pump_keys(KeyboardQueue& queue) override;
    void wait_event(KeyboardQueue& queue) override;
    void beep() override;
    bool console_attached() override { return window_.console_attached(); }
    void write_stdout(std::string_view bytes) override { window_.write_stdout(bytes); }
    void pause(int milliseconds) override;
    void restore_display() override;

private:
    TimeOfDay clock() override;

    bool key_down(const WindowKeyDown& down) override;
    void key_up() override { keys_.key_up(); }
    void text(std::string_view utf8) override { take(keys_.text(utf8)); }
    void text_unit(char16_t unit) override { take(keys_.utf16_text(unit)); }
    void system_key() override { keys_.drop_text(); }
    void close_requested() override { closed_ = true; }
    void repaint() override { paint(true); }

    void take(const std::vector<KeyEvent>& events) { arrived_.insert(arrived_.end(), events.begin(), events.end()); }
    // Paints the Screen shown into the window, all of it or what changed,
    // and shows it; whether any pixel changed.
    bool paint(bool everything);
    // Hands what arrived to the program, and lets a silent sound device go.
    void deliver(KeyboardQueue& queue);

    WindowBackend& window_;
    FirstFrameReport first_frame_;
    DesktopKeys keys_;
    std::deque<KeyEvent> arrived_;  // from the window's events, for the next pump
    bool closed_ = false;
    ShownFrame shown_;
    std::optional<WindowPainter> painter_;  // made for the window's colours
    WindowColours painter_colours_{};
    const std::vector<std::int16_t> tone_;
    bool sound_failed_ = false;
    bool sounding_ = false;
};

}  // namespace souradnice
