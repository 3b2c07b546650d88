#include "hosts/desktop_host.h"

#include <algorithm>
#include <memory>

namespace souradnice {
namespace {

// While a beep sounds the wait wakes this often, to let the device go after it.
constexpr std::chrono::milliseconds sound_check{100};

}  // namespace

Size first_window_size(Size room, Size frame) {
    for (double scale : {2.0, 1.5}) {
        const Size inside{static_cast<int>(640 * scale), static_cast<int>(480 * scale)};
        if (inside.width + frame.width <= room.width && inside.height + frame.height <= room.height)
            return inside;
    }
    return {640, 480};
}

std::vector<std::int16_t> beep_tone() {
    std::vector<std::int16_t> tone(tone_rate * beep_milliseconds / 1000);
    // A square wave, as the speaker makes: two halves each period.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i * 2 * beep_hertz / tone_rate) % 2 ? 4000 : -4000;
    return tone;
}

std::optional<std::string> FirstFrameReport::shown(std::chrono::system_clock::time_point now) {
    if (!wanted_ || done_) return std::nullopt;
    done_ = true;
    using namespace std::chrono;
    const auto since_epoch = duration_cast<nanoseconds>(now.time_since_epoch()).count();
    std::string nanos = std::to_string(since_epoch % 1'000'000'000);
    return "first frame at " + std::to_string(since_epoch / 1'000'000'000) + "." +
           std::string(9 - nanos.size(), '0') + nanos + "\n";
}

DesktopHost::DesktopHost(WindowBackend& window, const DesktopOptions& options)
    : Platform(options.fixed_clock), window_(window), first_frame_(options.report_first_frame), tone_(beep_tone()) {
    shown_.update(*std::make_unique<Screen>());  // black until the program paints
    window_.open(*this, options.fullscreen);
    paint(true);
}

bool DesktopHost::paint(bool everything) {
    const WindowSurface surface = window_.surface();
    if (!surface.pixels.pixels) {
        window_.show({});
        return false;
    }
    if (!painter_ || surface.colours != painter_colours_) {
        painter_.emplace(surface.colours);
        painter_colours_ = surface.colours;
        everything = true;
    }
    const std::vector<Rect>& changed = painter_->paint(*shown_.shown(), surface.pixels, everything || surface.fresh);
    window_.show(changed);
    return !changed.empty();
}

void DesktopHost::present(const Screen& screen) {
    if (!shown_.update(screen) || !paint(false)) return;
    // The first picture of the program itself, not the blank window before it.
    if (auto line = first_frame_.shown(std::chrono::system_clock::now())) window_.write_stderr(*line);
}

bool DesktopHost::key_down(const WindowKeyDown& down) {
    const DesktopKeyDown d = keys_.key_down(down.key, down.held, down.repeat, down.layout_letter);
    if (d.switch_full_screen) window_.switch_full_screen();
    take(d.events);
    return keys_.text_is_taken();
}

void DesktopHost::deliver(KeyboardQueue& queue) {
    for (KeyEvent key : arrived_) queue.push(key);
    arrived_.clear();
    if (sounding_ && window_.samples_queued() == 0) {
        window_.stop_sound();  // an open device costs CPU even in silence
        sounding_ = false;
    }
    if (closed_) throw HostClosed{};
}

void DesktopHost::pump_keys(KeyboardQueue& queue) {
    window_.poll();
    deliver(queue);
}

void DesktopHost::wait_event(KeyboardQueue& queue) {
    window_.wait(sounding_ ? std::optional(sound_check) : std::nullopt);
    deliver(queue);
}

TimeOfDay DesktopHost::clock() {
    const WindowBackend::ClockReading now = window_.local_time();
    return {now.hours, now.minutes, std::min(now.seconds, 59), now.milliseconds / 10};
}

void DesktopHost::beep() {
    if (sound_failed_) return;
    // Beeps faster than they sound would pile up; a PC speaker does not queue
    // either. One more may wait behind the one sounding.
    if (sounding_ && window_.samples_queued() > tone_.size()) return;
    if (!window_.play(tone_)) {
        sound_failed_ = true;  // no sound device: the beep is silent
        return;
    }
    sounding_ = true;
}

void DesktopHost::pause(int milliseconds) { window_.sleep(std::max(milliseconds, 0)); }

void DesktopHost::restore_display() {
    // The desktop was there before the window; it is again once the window goes.
    window_.hide();
}

}  // namespace souradnice
